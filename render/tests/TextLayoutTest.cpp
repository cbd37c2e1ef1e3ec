#include "render/TextLayout.h"

#include <gtest/gtest.h>

namespace {

using namespace mirvo;

// Width = number of bytes, so splits are easy to reason about.
double byLength(const std::string& s) {
    return static_cast<double>(s.size());
}

TEST(TextLayout, SplitsWhereTheWiderLineIsNarrowest) {
    struct Case {
        const char* text;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"aaaa bb cccc", "aaaa", "bb cccc"},  // both splits cost 7: fewer words first wins
        {"a bb cccccc", "a bb", "cccccc"},
        {"aaaaaa bb c", "aaaaaa", "bb c"},
        {"word", "word", ""},
        {"  spaced   out  ", "spaced", "out"},
        {"   ", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto [first, second] = TextLayout::splitInTwo(c.text, byLength);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

}  // namespace
