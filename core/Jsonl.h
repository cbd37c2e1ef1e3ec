#pragma once
// JSON lines: one compact JSON object per line, each ended by a line feed, keys sorted, forward
// slashes written plain. Thread-safe: no state.
#include <string>
#include <string_view>
#include <vector>

#include "Json.h"

namespace mirvo {
struct InputEvent;
}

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

namespace detail {

// Calls visit(piece, lineNumber) for each non-empty line, numbering lines from 1.
template <class Visit>
void forEachLine(std::string_view bytes, Visit&& visit) {
    std::size_t lineNumber = 0;
    while (!bytes.empty()) {
        ++lineNumber;
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (!piece.empty()) visit(piece, lineNumber);
    }
}

// One line through the document reader; its error names the line number.
template <class T>
T decodeLine(std::string_view piece, std::size_t lineNumber) {
    try {
        return json::decode<T>(piece);
    } catch (const json::DecodeError& e) {
        throw json::DecodeError(e.path(),
                                e.reason() + " (line " + std::to_string(lineNumber) + ")");
    }
}

}  // namespace detail

// Blank lines and a missing final line feed are harmless; the first line that does not decode
// fails the whole call (its message names the line number).
template <class T>
std::vector<T> decode(std::string_view bytes) {
    std::vector<T> records;
    detail::forEachLine(bytes, [&](std::string_view piece, std::size_t lineNumber) {
        records.push_back(detail::decodeLine<T>(piece, lineNumber));
    });
    return records;
}

// The events file is the one large JSON-lines file (an hour holds half a million lines), so it is
// read with a streaming reader; the records and the errors are those of the generic decode.
template <>
std::vector<InputEvent> decode<InputEvent>(std::string_view bytes);

}  // namespace mirvo::JSONL
