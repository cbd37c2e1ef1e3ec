#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Scenario.h"
#include "planner/EditPlanner.h"

namespace {

using namespace mirvo;
using EditPlanner::keystrokeChips;
using mirvo::testing::meta1080;
using mirvo::testing::Session;

const std::string kEllipsis = "\u2026";
const std::string kAcuteE = "e\u0301";               // one character, two code points
const std::string kFlagDE = "\U0001F1E9\U0001F1EA";  // one character, eight bytes
const std::string kIndicatorD = "\U0001F1E9";        // half a flag
const std::string kIndicatorE = "\U0001F1EA";

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct Press {
    double t;
    std::optional<std::string> label;
};

std::vector<InputEvent> presses(const std::vector<Press>& list) {
    std::vector<InputEvent> events;
    for (const Press& p : list) events.push_back({p.t, EventKind::keyDown, {}, {}, p.label});
    return events;
}

// Presses `gap` seconds apart, one per label.
std::vector<InputEvent> typed(const std::vector<std::string>& labels, double gap = 0.1) {
    std::vector<Press> list;
    for (std::size_t i = 0; i < labels.size(); ++i)
        list.push_back({1.0 + gap * static_cast<double>(i), labels[i]});
    return presses(list);
}

std::vector<std::string> labelsOf(const std::vector<KeystrokeChip>& chips) {
    std::vector<std::string> out;
    for (const KeystrokeChip& c : chips) out.push_back(c.label);
    return out;
}

const RemapCurve kUncut({{0, 30, 1}}, 0.35);

void expectChips(const std::vector<KeystrokeChip>& actual,
                 const std::vector<KeystrokeChip>& expected) {
    ASSERT_EQ(labelsOf(actual), labelsOf(expected));
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(actual[i].label);
        EXPECT_NEAR(actual[i].tOut, expected[i].tOut, 1e-9);
        EXPECT_NEAR(actual[i].tOutEnd, expected[i].tOutEnd, 1e-9);
    }
}

TEST(KeystrokeChips, GrowLikeATypewriterLine) {
    // A click between the presses neither breaks the run nor ends a chip.
    const auto events = Session().key(1.0, "h").click(1.1, {5, 5}).key(1.2, "i").events();
    expectChips(keystrokeChips(events, kUncut), {{1.0, 1.2, "h"}, {1.2, 1.2 + 0.9, "hi"}});
    EXPECT_TRUE(keystrokeChips(Session().click(1.0, {5, 5}).events(), kUncut).empty());
}

TEST(KeystrokeChips, RunsBreakAfterPausesLongerThanSixTenths) {
    struct Case {
        const char* name;
        std::vector<Press> presses;
        std::vector<KeystrokeChip> chips;
    };
    const Case cases[] = {
        {"0.6 s apart: one run",
         {{0.25, "a"}, {0.85, "b"}},
         {{0.25, 0.85, "a"}, {0.85, 0.85 + 0.9, "ab"}}},
        {"0.61 s apart: a new run ends the old one on its own",
         {{0.25, "a"}, {0.86, "b"}},
         {{0.25, 0.25 + 0.9, "a"}, {0.86, 0.86 + 0.9, "b"}}},
        // The pause is measured from the unlabelled press, which also ends the chip before it.
        {"a press without a label keeps the run going",
         {{1.0, "a"}, {1.5, std::nullopt}, {2.0, "b"}},
         {{1.0, 1.5, "a"}, {2.0, 2.0 + 0.9, "ab"}}},
        {"a trailing press without a label",
         {{1.0, "a"}, {1.25, std::nullopt}},
         {{1.0, 1.25, "a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectChips(keystrokeChips(presses(c.presses), kUncut), c.chips);
    }
}

TEST(KeystrokeChips, NamedKeysStandApartFromTypedText) {
    struct Case {
        std::vector<std::string> keys;
        std::vector<std::string> chips;
    };
    const Case cases[] = {
        {{"h", "i", "Ctrl+S"}, {"h", "hi", "hi  Ctrl+S"}},
        {{"Ctrl+S", "a"}, {"Ctrl+S", "Ctrl+Sa"}},
        {{"Return", "Tab"}, {"Return", "Return  Tab"}},
        {{"a", "F5", "b"}, {"a", "a  F5", "a  F5b"}},
        // Single characters of several bytes or code points are typed text.
        {{"a", kAcuteE}, {"a", "a" + kAcuteE}},
        {{"a", kFlagDE}, {"a", "a" + kFlagDE}},
        {{"a", "\u00df", "\u23ce"}, {"a", "a\u00df", "a\u00df\u23ce"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chips.back());
        EXPECT_EQ(labelsOf(keystrokeChips(typed(c.keys), kUncut)), c.chips);
    }
}

TEST(KeystrokeChips, LongLinesShowAnEllipsisAndTheLastTwentyFive) {
    auto letters = [](int n) {
        std::vector<std::string> keys;
        for (int i = 0; i < n; ++i) keys.push_back(std::string(1, static_cast<char>('a' + i % 26)));
        return keys;
    };
    auto same = [](const std::string& key, int n) { return std::vector<std::string>(n, key); };
    auto alternating = [](const std::string& a, const std::string& b, int n) {
        std::vector<std::string> keys;
        for (int i = 0; i < n; ++i) keys.push_back(i % 2 ? b : a);
        return keys;
    };
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::string last;
    };
    const Case cases[] = {
        {"26 characters fit", letters(26), alphabet},
        {"the 27th turns the chip", letters(27), kEllipsis + alphabet.substr(2) + "a"},
        {"26 accented characters fit", same(kAcuteE, 26), repeat(kAcuteE, 26)},
        {"27 accented characters", same(kAcuteE, 27), kEllipsis + repeat(kAcuteE, 25)},
        {"named keys count their characters", same("Ctrl+Shift+Z", 3),
         kEllipsis + "trl+Shift+Z  Ctrl+Shift+Z"},
        {"a long line", letters(600), kEllipsis + "defghijklmnopqrstuvwxyzab"},
        {"a long line of accented characters", same(kAcuteE, 400), kEllipsis + repeat(kAcuteE, 25)},
        // Regional indicators pair into flags counting from the start of the line, so an odd
        // count ends in a lone half-flag, however long the line.
        {"a long line of flag halves", alternating(kIndicatorD, kIndicatorE, 257),
         kEllipsis + repeat(kIndicatorD + kIndicatorE, 24) + kIndicatorD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chips = keystrokeChips(typed(c.keys, 0.02), kUncut);
        ASSERT_EQ(chips.size(), c.keys.size());
        EXPECT_EQ(chips.back().label, c.last);
    }
}

TEST(KeystrokeChips, CutPressesShowNothingButEndThePreviousChip) {
    // Kept: 0–5 s and 5.5–12 s; output time stands still at 5 during the cut.
    const RemapCurve remap({{0, 5, 1}, {5.5, 12, 1}}, 0.35);
    const auto events = presses({{4.75, "a"}, {5.25, "b"}, {5.75, "c"}, {12.25, "d"}});
    expectChips(keystrokeChips(events, remap), {{4.75, 5.0, "a"}, {5.25, 5.25 + 0.9, "ac"}});
}

TEST(KeystrokeChips, PlanListsChipsOnlyWhenShown) {
    EditPlanner::Inputs in;
    in.meta = meta1080(5);
    in.events = Session().click(0.5, {5, 5}).events();

    EXPECT_EQ(EditPlanner::plan(in).keystrokes, std::nullopt);
    in.config.showKeystrokes = true;
    EXPECT_EQ(EditPlanner::plan(in).keystrokes, std::vector<KeystrokeChip>{});

    in.events = Session().key(1.0, "h").key(1.2, "i").events();
    const auto shown = EditPlanner::plan(in).keystrokes;
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(labelsOf(*shown), (std::vector<std::string>{"h", "hi"}));
    in.config.showKeystrokes = false;
    EXPECT_EQ(EditPlanner::plan(in).keystrokes, std::nullopt);
}

}  // namespace
