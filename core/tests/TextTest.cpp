#include "core/Text.h"

#include <gtest/gtest.h>

namespace {

using namespace mirvo;

TEST(Text, CountsUserPerceivedCharacters) {
    struct Case {
        const char* text;
        std::size_t count;
    };
    const Case cases[] = {
        {"", 0},
        {"hi", 2},
        {"e\xCC\x81", 1},                                      // e + combining acute
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1},               // a flag: two regional indicators
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", 1},   // two people joined by ZWJ
        {"Ctrl+\xE2\x86\x91", 6},                              // an arrow is one character
        {"a\r\nb", 3},                                         // CR LF is one cluster
    };
    for (const Case& c : cases) EXPECT_EQ(graphemeCount(c.text), c.count) << c.text;
}

TEST(Text, LastGraphemesKeepsClustersWhole) {
    EXPECT_EQ(lastGraphemes("hello", 3), "llo");
    EXPECT_EQ(lastGraphemes("hi", 5), "hi");
    EXPECT_EQ(lastGraphemes("abe\xCC\x81", 1), "e\xCC\x81");
    EXPECT_EQ(lastGraphemes("abc", 0), "");
    // Regional indicators pair up from the start of their run: E D E D E is two flags and a lone
    // E, so the last cluster is the lone E, not a "D E" flag.
    const std::string E = "\xF0\x9F\x87\xAA", D = "\xF0\x9F\x87\xA9";
    const std::string run = "x" + E + D + E + D + E;
    EXPECT_EQ(lastGraphemes(run, 1), E);
    EXPECT_EQ(lastGraphemes(run, 2), E + D + E);
    EXPECT_EQ(graphemeCount(run), 4u);
    EXPECT_EQ(graphemeCountUpTo(run, 2), 3u);  // stops once past the limit
    EXPECT_EQ(graphemeCountUpTo(run, 10), 4u);
}

TEST(Text, TrimsUnicodeWhitespaceAtBothEnds) {
    EXPECT_EQ(trimWhitespace("  \t\nhello world \n"), "hello world");
    EXPECT_EQ(trimWhitespace("\xC2\xA0" "x" "\xE2\x80\xA8"), "x");  // no-break space, line separator
    EXPECT_EQ(trimWhitespace(" \n "), "");
    EXPECT_EQ(trimWhitespace(""), "");
    EXPECT_EQ(trimWhitespace("a\xFF "), "a\xFF");  // invalid bytes are kept, not a crash
}

}  // namespace
