#pragma once
// JSON lines: one compact JSON object per line, each ended by a line feed, keys sorted, forward
// slashes written plain. Thread-safe: no state.
#include <string>
#include <string_view>
#include <vector>

#include "Json.h"

namespace mirvo::JSONL {

// Fails with json::EncodeError when a record holds a non-finite number; an empty list gives "".
template <class T>
std::string encode(const std::vector<T>& records) {
    std::string out;
    json::Json line;
    for (const T& record : records) {
        line = record;
        out += json::dump(line, {json::Layout::Compact, false});
        out += '\n';
    }
    return out;
}

// Blank lines and a missing final line feed are harmless; the first line that does not decode
// fails the whole call (its message names the line number).
template <class T>
std::vector<T> decode(std::string_view bytes) {
    std::vector<T> records;
    std::size_t lineNumber = 0;
    while (!bytes.empty()) {
        ++lineNumber;
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (piece.empty()) continue;
        try {
            records.push_back(json::decode<T>(piece));
        } catch (const json::DecodeError& e) {
            throw json::DecodeError(e.path(),
                                    e.reason() + " (line " + std::to_string(lineNumber) + ")");
        }
    }
    return records;
}

}  // namespace mirvo::JSONL
