#include "Text.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace mirvo::platform {

namespace {

struct BreakIteratorCloser {
    void operator()(UBreakIterator* b) const { ubrk_close(b); }
};
struct UTextCloser {
    void operator()(UText* t) const { utext_close(t); }
};

// One character break iterator per thread: opening one loads ICU's rules, which is far more
// expensive than the measurements themselves.
UBreakIterator* characterBreaks() {
    thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* b = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU: ") + u_errorName(status));
        return std::unique_ptr<UBreakIterator, BreakIteratorCloser>(b);
    }();
    return iterator.get();
}

// The byte offsets of every grapheme boundary, 0 and the end included.
std::vector<std::size_t> boundaries(std::string_view utf8) {
    std::vector<std::size_t> out{0};
    if (utf8.empty()) return out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, UTextCloser> text(
        utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status));
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU: ") + u_errorName(status));
    UBreakIterator* breaks = characterBreaks();
    ubrk_setUText(breaks, text.get(), &status);
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU: ") + u_errorName(status));
    // With UTF-8 UText, ICU's indices are byte offsets into the original string.
    for (int32_t b = ubrk_next(breaks); b != UBRK_DONE; b = ubrk_next(breaks))
        out.push_back(static_cast<std::size_t>(b));
    return out;
}

}  // namespace

std::size_t graphemeCount(std::string_view utf8) { return boundaries(utf8).size() - 1; }

std::string lastGraphemes(std::string_view utf8, std::size_t count) {
    const std::vector<std::size_t> b = boundaries(utf8);
    const std::size_t total = b.size() - 1;
    if (count >= total) return std::string(utf8);
    return std::string(utf8.substr(b[total - count]));
}

std::string trimWhitespace(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, 0, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return std::string(utf8.substr(static_cast<std::size_t>(begin),
                                   static_cast<std::size_t>(end - begin)));
}

}  // namespace mirvo::platform
