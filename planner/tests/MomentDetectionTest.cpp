#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "Printers.h"
#include "Scenario.h"
#include "planner/EditPlanner.h"

namespace {

using namespace mirvo;
using EditPlanner::detectMoments;
using EditPlanner::Moment;
using EditPlanner::sanitizedHint;
using Kind = EditPlanner::Moment::Kind;
using mirvo::testing::ax;
using mirvo::testing::meta1080;
using mirvo::testing::Session;

std::vector<Moment> detect(const std::vector<InputEvent>& events,
                           const std::vector<FramingHint>& hints = {}) {
    return detectMoments(events, meta1080(60), PlanConfig{}, hints);
}

TEST(MomentDetection, OnlyClicksKeysAndScrollsMakeMoments) {
    EXPECT_TRUE(detect({}).empty());

    // Pointer samples, button releases and drags carry no moment of their own.
    std::vector<InputEvent> events = Session().moves(0, 2, {0, 0}, {500, 300}).events();
    events.push_back({2.1, EventKind::mouseUp, {500, 300}});
    events.push_back({2.2, EventKind::dragStart, {500, 300}});
    events.push_back({2.6, EventKind::dragEnd, {800, 300}});
    EXPECT_TRUE(detect(events).empty());
}

TEST(MomentDetection, ClicksBecomeShortMomentsWithTheirElement) {
    const Rect button{100, 200, 80, 30};
    const auto events = Session()
                            .click(2.0, {140, 215}, ax("AXButton", button, "Save"))
                            .click(4.0, {500, 500})
                            .click(5.0, {600, 600}, ax("AXImage", {590, 590, 20, 20}))
                            .events();
    const std::vector<Moment> expected = {
        {Kind::click, 2.0, 2.0 + 0.12, {140, 215}, button, "Save"},
        {Kind::click, 4.0, 4.0 + 0.12, {500, 500}},
        {Kind::click, 5.0, 5.0 + 0.12, {600, 600}, Rect{590, 590, 20, 20}},
    };
    EXPECT_EQ(detect(events), expected);
}

TEST(MomentDetection, ClickFocusFallsBackToNearestFramingHint) {
    const Rect hint{300, 300, 200, 100};
    const Rect other{900, 500, 100, 60};
    const Rect axFrame{120, 80, 40, 20};
    struct Case {
        const char* name;
        double t;
        std::optional<AXInfo> info;
        std::vector<FramingHint> hints;
        std::optional<Rect> focus;
    };
    const Case cases[] = {
        {"usable element frame wins over a hint",
         1.0,
         ax("AXButton", axFrame),
         {{1.0, hint}},
         axFrame},
        {"element frame too small falls back to the hint",
         1.0,
         ax("AXButton", {100, 100, 7.9, 8}),
         {{1.0, hint}},
         hint},
        // 1200 px is over 60 % of the width (element test) but under 80 % (hint test).
        {"element frame too wide falls back to the hint",
         1.0,
         ax("AXGroup", {100, 100, 1200, 100}),
         {{1.0, hint}},
         hint},
        {"rejected element frame and no hint",
         1.0,
         ax("AXButton", {100, 100, 7.9, 8}),
         {},
         std::nullopt},
        {"hint 0.07 s after the click is used", 0.08, std::nullopt, {{0.15, hint}}, hint},
        {"hint exactly 0.08 s after is not used", 0.08, std::nullopt, {{0.16, hint}}, std::nullopt},
        {"hint exactly 0.08 s before is not used", 0.08, std::nullopt, {{0.0, hint}}, std::nullopt},
        {"nearest of two hints", 1.0, std::nullopt, {{1.05, other}, {0.98, hint}}, hint},
        {"equally near hints: first listed",
         0.25,
         std::nullopt,
         {{0.3125, other}, {0.1875, hint}},
         other},
        // The nearest hint is vetted after it is chosen; a farther sane one does not stand in.
        {"nearest hint implausible, farther one ignored",
         1.0,
         std::nullopt,
         {{1.06, hint}, {1.0, {400, 400, 23, 100}}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto moments = detect(Session().click(c.t, {10, 10}, c.info).events(), c.hints);
        ASSERT_EQ(moments.size(), 1u);
        EXPECT_EQ(moments[0].focus, c.focus);
        EXPECT_EQ(moments[0].title, std::nullopt);
    }
}

TEST(MomentDetection, SanitizedHintKeepsOnlyPlausibleRects) {
    struct Case {
        Rect rect;
        bool kept;
    };
    // Recording of 1920 x 1080: 80 % is 1536 x 864, 105 % is 2016 x 1134.
    const Case cases[] = {
        {{100, 100, 24, 24}, true},     {{100, 100, 23, 100}, false},
        {{100, 100, 100, 23}, false},   {{100, 100, 1536, 50}, true},
        {{100, 100, 1537, 50}, false},  {{100, 100, 50, 864}, true},
        {{100, 100, 50, 865}, false},   {{-100, 10, 100, 30}, true},
        {{-100.5, 10, 100, 30}, false}, {{10, -30, 100, 30}, true},
        {{10, -30.5, 100, 30}, false},  {{1000, 10, 1016, 30}, true},
        {{1000, 10, 1017, 30}, false},  {{10, 500, 30, 634}, true},
        {{10, 500, 30, 635}, false},    {{NAN, 10, 100, 30}, false},
        {{10, 10, NAN, 30}, false},
    };
    const SessionMeta meta = meta1080(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.rect));
        EXPECT_EQ(sanitizedHint(c.rect, meta), c.kept ? std::optional<Rect>(c.rect) : std::nullopt);
    }
    EXPECT_EQ(sanitizedHint(std::nullopt, meta), std::nullopt);
}

TEST(MomentDetection, TypingRunsNeedTwoPressesWithinTheGap) {
    struct Span {
        double start, end;
    };
    struct Case {
        const char* name;
        std::vector<double> presses;
        std::vector<Span> runs;
    };
    const Case cases[] = {
        {"a single press", {1.0}, {}},
        {"two presses 0.56 s apart", {1.0, 1.56}, {}},
        {"two presses exactly 0.55 s apart", {1.0, 1.55}, {{1.0, 1.55 + 0.2}}},
        {"a 0.6 s pause splits the run",
         {0.5, 0.6, 0.7, 1.3, 1.4},
         {{0.5, 0.7 + 0.2}, {1.3, 1.4 + 0.2}}},
        {"a lone last press is dropped", {1.0, 1.25, 2.0}, {{1.0, 1.25 + 0.2}}},
        {"a lone first press is dropped", {1.0, 2.0, 2.25}, {{2.0, 2.25 + 0.2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        for (double t : c.presses) s.key(t, "a", {100 * t, 50});
        std::vector<Moment> expected;
        for (const Span& r : c.runs)
            expected.push_back({Kind::typing, r.start, r.end, {100 * r.start, 50}});
        EXPECT_EQ(detect(s.events()), expected);
    }
}

TEST(MomentDetection, TypingTakesTheTextFieldClickedBeforeIt) {
    const Rect field{300, 400, 400, 40};
    const Rect hint{280, 390, 440, 60};
    const Vec2 keyPos{5, 5};
    struct Click {
        double t;
        Vec2 pos;
        std::optional<AXInfo> info;
    };
    struct Case {
        const char* name;
        std::vector<Click> clicks;
        std::vector<FramingHint> hints;
        Vec2 pos;
        std::optional<Rect> focus;
        std::optional<std::string> title;
    };
    // Typing starts at 20.0 s, so a field click may be as late as 20.05 s.
    const Case cases[] = {
        {"no click at all", {}, {}, keyPos, std::nullopt, std::nullopt},
        {"field clicked long before",
         {{1.0, {310, 410}, ax("AXTextField", field, "Name")}},
         {},
         {310, 410},
         field,
         "Name"},
        {"text area",
         {{1.0, {310, 410}, ax("AXTextArea", field, "Notes")}},
         {},
         {310, 410},
         field,
         "Notes"},
        {"role containing the word",
         {{1.0, {310, 410}, ax("AXSearchTextField", field)}},
         {},
         {310, 410},
         field,
         std::nullopt},
        {"role match is case-sensitive",
         {{1.0, {310, 410}, ax("textfield", field, "Name")}},
         {},
         keyPos,
         std::nullopt,
         std::nullopt},
        {"later clicks elsewhere are passed over",
         {{1.0, {310, 410}, ax("AXTextField", field, "Name")},
          {5.0, {900, 900}, ax("AXButton", {880, 880, 40, 40}, "OK")},
          {6.0, {950, 950}}},
         {},
         {310, 410},
         field,
         "Name"},
        {"the latest of two fields",
         {{1.0, {310, 410}, ax("AXTextField", field, "Name")},
          {3.0, {610, 710}, ax("AXTextField", {600, 700, 200, 30}, "Mail")}},
         {},
         {610, 710},
         Rect{600, 700, 200, 30},
         "Mail"},
        {"field clicked 0.05 s after the first press",
         {{1.0, {310, 410}, ax("AXTextField", field, "Name")},
          {20.05, {610, 710}, ax("AXTextField", {600, 700, 200, 30}, "Mail")}},
         {},
         {610, 710},
         Rect{600, 700, 200, 30},
         "Mail"},
        {"field clicked 0.06 s after the first press is skipped",
         {{1.0, {310, 410}, ax("AXTextField", field, "Name")},
          {20.06, {610, 710}, ax("AXTextField", {600, 700, 200, 30}, "Mail")}},
         {},
         {310, 410},
         field,
         "Name"},
        // The hint is looked up at the click's time, not at the typing's.
        {"field frame rejected: hint at the click",
         {{1.0, {310, 410}, ax("AXTextField", {300, 400, 1500, 40}, "Name")}},
         {{1.0, hint}, {20.0, {0, 0, 100, 100}}},
         {310, 410},
         hint,
         "Name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        for (const Click& k : c.clicks) s.click(k.t, k.pos, k.info);
        s.key(20.0, "h", keyPos).key(20.25, "i", {6, 6});
        std::vector<Moment> typing;
        for (const Moment& m : detect(s.events(), c.hints))
            if (m.kind == Kind::typing) typing.push_back(m);
        ASSERT_EQ(typing.size(), 1u);
        EXPECT_EQ(typing[0], (Moment{Kind::typing, 20.0, 20.25 + 0.2, c.pos, c.focus, c.title}));
    }
}

TEST(MomentDetection, ScrollRunsIncludeSingleEvents) {
    struct Span {
        double start, end;
    };
    struct Case {
        const char* name;
        std::vector<double> scrolls;
        std::vector<Span> runs;
    };
    const Case cases[] = {
        {"a single scroll lasts 0.1 s", {3.0}, {{3.0, 3.0 + 0.1}}},
        {"0.4 s apart joins", {0.5, 0.9}, {{0.5, 0.9 + 0.1}}},
        {"0.41 s apart splits", {0.5, 0.91}, {{0.5, 0.5 + 0.1}, {0.91, 0.91 + 0.1}}},
        {"a long steady scroll", {1.0, 1.25, 1.5, 1.75, 2.0}, {{1.0, 2.0 + 0.1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        for (double t : c.scrolls) s.scroll(t, {10 * t, 20 * t});
        std::vector<Moment> expected;
        for (const Span& r : c.runs)
            expected.push_back({Kind::scroll, r.start, r.end, {10 * r.start, 20 * r.start}});
        EXPECT_EQ(detect(s.events()), expected);
    }
}

TEST(MomentDetection, MomentsSortedByStartClicksBeforeTypingBeforeScrolls) {
    const auto events = Session()
                            .scroll(0.25, {1, 1})
                            .scroll(1.0, {2, 2})
                            .key(1.0, "a", {3, 3})
                            .key(1.25, "b", {3, 3})
                            .click(1.0, {4, 4})
                            .click(0.5, {5, 5})
                            .events();
    const std::vector<Moment> expected = {
        {Kind::scroll, 0.25, 0.25 + 0.1, {1, 1}}, {Kind::click, 0.5, 0.5 + 0.12, {5, 5}},
        {Kind::click, 1.0, 1.0 + 0.12, {4, 4}},   {Kind::typing, 1.0, 1.25 + 0.2, {3, 3}},
        {Kind::scroll, 1.0, 1.0 + 0.1, {2, 2}},
    };
    EXPECT_EQ(detect(events), expected);

    // Every constant of this stage is fixed: tuning values change nothing.
    PlanConfig tuned;
    tuned.idleThreshold = 0.1;
    tuned.preHandle = 3;
    tuned.typingSpeed = 9;
    tuned.focusFraction = 0.9;
    EXPECT_EQ(detectMoments(events, meta1080(60), tuned, {}), expected);
}

}  // namespace
