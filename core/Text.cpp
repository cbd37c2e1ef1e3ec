#include "Text.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <limits>
#include <memory>
#include <stdexcept>

namespace mirvo {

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

// Runs `use` with the character break iterator set on the text (no copy of the text is made).
template <class F>
auto withBreaks(std::string_view utf8, F use) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, UTextCloser> text(
        utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status));
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU: ") + u_errorName(status));
    UBreakIterator* breaks = characterBreaks();
    ubrk_setUText(breaks, text.get(), &status);
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU: ") + u_errorName(status));
    return use(breaks);
}

}  // namespace

std::size_t graphemeCount(std::string_view utf8) {
    return graphemeCountUpTo(utf8, std::numeric_limits<std::size_t>::max() - 1);
}

std::size_t graphemeCountUpTo(std::string_view utf8, std::size_t limit) {
    if (utf8.empty()) return 0;
    return withBreaks(utf8, [&](UBreakIterator* breaks) {
        std::size_t count = 0;
        ubrk_first(breaks);
        while (count <= limit && ubrk_next(breaks) != UBRK_DONE) ++count;
        return count;
    });
}

std::string lastGraphemes(std::string_view utf8, std::size_t count) {
    if (utf8.empty() || count == 0) return {};
    // Walking back from the end costs only the clusters taken (ICU finds safe points itself,
    // also inside runs of paired flags).
    return withBreaks(utf8, [&](UBreakIterator* breaks) {
        int32_t at = ubrk_last(breaks);
        for (std::size_t i = 0; i < count; ++i) {
            const int32_t previous = ubrk_previous(breaks);
            if (previous == UBRK_DONE) return std::string(utf8);
            at = previous;
        }
        // With UTF-8 UText, ICU's indices are byte offsets into the original string.
        return std::string(utf8.substr(static_cast<std::size_t>(at)));
    });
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

}  // namespace mirvo
