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

// One record as its line, line feed included. Fails with json::EncodeError when the record holds a
// non-finite number.
template <class T>
std::string encodeLine(const T& record) {
    json::Json line;
    line = record;
    std::string out = json::dump(line, {json::Layout::Compact, false});
    out += '\n';
    return out;
}

// Fails with json::EncodeError when a record holds a non-finite number; an empty list gives "".
template <class T>
std::string encode(const std::vector<T>& records) {
    std::string out;
    json::Json line;  // one node reused: a long list must not build one a record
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

// Whether `piece`, a line of `bytes` that does not decode, is what a crash leaves of the last line
// written: the file ends inside it (no line feed after it) and its JSON stops short of complete.
inline bool cutShort(std::string_view bytes, std::string_view piece) {
    return piece.data() + piece.size() == bytes.data() + bytes.size() && json::endsEarly(piece);
}

}  // namespace detail

// Blank lines and a missing final line feed are harmless, and a last line cut short by a crash
// (see detail::cutShort) is dropped; any other line that does not decode fails the whole call
// (its message names the line number).
template <class T>
std::vector<T> decode(std::string_view bytes) {
    std::vector<T> records;
    detail::forEachLine(bytes, [&](std::string_view piece, std::size_t lineNumber) {
        try {
            records.push_back(detail::decodeLine<T>(piece, lineNumber));
        } catch (const json::DecodeError&) {
            if (!detail::cutShort(bytes, piece)) throw;
        }
    });
    return records;
}

// The events file is the one large JSON-lines file (an hour holds half a million lines), so it is
// read with a streaming reader; the records and the errors are those of the generic decode.
template <>
std::vector<InputEvent> decode<InputEvent>(std::string_view bytes);

}  // namespace mirvo::JSONL
