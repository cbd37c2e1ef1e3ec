#include <gtest/gtest.h>

#include <algorithm>

#include "Scenario.h"
#include "planner/EditPlanner.h"

namespace {

using namespace mirvo;
using namespace mirvo::EditPlanner;
using mirvo::testing::meta1080;
using Kind = Moment::Kind;

const Vec2 kWide{960, 540};

Moment click(double t, Vec2 pos, std::optional<Rect> focus = std::nullopt) {
    return Moment{Kind::click, t, t + 0.12, pos, focus};
}

CameraPath camera(const std::vector<Moment>& moments, double duration = 30,
                  const PlanConfig& config = {}, const Overrides& overrides = {},
                  std::optional<double> hero = std::nullopt,
                  std::vector<SpeedSegment> segments = {}) {
    if (segments.empty()) segments = {{0, duration, 1}};
    return buildCamera(moments, RemapCurve(segments, 0.35), meta1080(duration), config, overrides,
                       hero);
}

struct Key {
    double t;
    double zoom;
};

void expectKeys(const std::vector<CameraKeyframe>& actual, const std::vector<Key>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[i].tOut, expected[i].t, 1e-6);
        EXPECT_NEAR(actual[i].zoom, expected[i].zoom, 1e-12);
    }
}

TEST(Camera, NoMomentsStaysWide) {
    const CameraPath path = camera({});
    ASSERT_EQ(path.keyframes.size(), 1u);
    EXPECT_EQ(path.keyframes[0], (CameraKeyframe{0, kWide, 1.0}));
    EXPECT_TRUE(path.focusMoments.empty());
}

TEST(Camera, ZoomLevelFollowsTheFocusSize) {
    PlanConfig dramatic;
    dramatic.zoomLevels = {1.0, 1.5, 1.8, 2.1};
    PlanConfig single;
    single.zoomLevels = {1.0};
    PlanConfig none;
    none.zoomLevels = {};
    const Rect small{900, 500, 100, 30};  // asks for 3.456, capped at 1.9
    struct Case {
        const char* what;
        PlanConfig config;
        std::optional<Rect> focus;
        std::optional<double> hero;
        double zoom;
    };
    const Case cases[] = {
        {"no focus: the first step above wide", {}, std::nullopt, std::nullopt, 1.35},
        {"small focus gets the top level", {}, small, std::nullopt, 1.9},
        {"a 300 px element asks for 1.15", {}, Rect{800, 500, 300, 40}, std::nullopt, 1.35},
        {"a 200 px element asks for 1.73", {}, Rect{800, 500, 200, 40}, std::nullopt, 1.6},
        {"narrower than 60 px counts as 60", {}, Rect{950, 530, 20, 20}, std::nullopt, 1.9},
        {"dramatic levels: automatic zoom stays at 1.8", dramatic, small, std::nullopt, 1.8},
        {"dramatic levels: the hero gets the last level", dramatic, std::nullopt, 2.0, 2.1},
        {"hero 0.07 s away zooms in even without focus", {}, std::nullopt, 2.07, 1.9},
        {"hero 0.08 s away is an ordinary click", {}, std::nullopt, 2.08, 1.35},
        {"a single level falls back to 1.45", single, small, std::nullopt, 1.45},
        {"no levels: the hero gets 1.9", none, std::nullopt, 2.0, 1.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CameraPath path = camera({click(2, {960, 540}, c.focus)}, 30, c.config, {}, c.hero);
        ASSERT_EQ(path.focusMoments.size(), 1u);
        EXPECT_NEAR(path.focusMoments[0].zoom, c.zoom, 1e-12);
        ASSERT_GE(path.keyframes.size(), 2u);
        EXPECT_NEAR(path.keyframes[1].zoom, c.zoom, 1e-12);
    }
}

TEST(Camera, KeyframePlacementRules) {
    PlanConfig noLead;
    noLead.cameraLead = 0;
    Moment edited = click(5, kWide);
    edited.editKey = 5;
    edited.forcedZoom = 1.0;
    struct Case {
        const char* what;
        std::vector<Moment> moments;
        PlanConfig config;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        {"the camera leads its moment", {click(2, {300, 300})}, {}, {{0, 1}, {1.65, 1.35}, {2.62, 1}}},
        {"a moment at 0.2 s is keyed at 0", {click(0.2, {300, 300})}, {}, {{0, 1}, {0, 1.35}, {0.82, 1}}},
        {"a second automatic click 0.5 s later makes no keyframe",
         {click(2, {300, 300}), click(2.5, {1500, 800})},
         {},
         {{0, 1}, {1.65, 1.35}, {3.12, 1}}},
        {"unless only the starting keyframe exists",
         {click(0.3, {300, 300}), click(1.6, {1500, 800})},
         {},
         {{0, 1}, {0, 1.35}, {1.25, 1.35}, {2.22, 1}}},
        {"an automatic click that changes nothing visible makes no keyframe",
         {click(2, {300, 300}), click(4, {310, 320})},
         {},
         {{0, 1}, {1.65, 1.35}, {4.62, 1}}},
        {"a user-edited zoom matching the view still moves the camera", {edited}, {},
         {{0, 1}, {4.65, 1.0}}},
        {"a scroll while zoomed returns to wide",
         {click(2, {300, 300}), Moment{Kind::scroll, 4, 4.5, {500, 500}}},
         {},
         {{0, 1}, {1.65, 1.35}, {3.65, 1}}},
        {"a long quiet stretch returns to wide wideAfter seconds after the zoom",
         {click(2, {300, 300}), click(10, {1500, 800})},
         noLead,
         {{0, 1}, {2, 1.35}, {4.6, 1}, {10, 1.35}, {10.62, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectKeys(camera(c.moments, 30, c.config).keyframes, c.keys);
    }
}

TEST(Camera, HoldReturnsToWide) {
    PlanConfig noLead;
    noLead.cameraLead = 0;
    auto held = [](double hold) {
        Moment m = click(5, {300, 300});
        m.hold = hold;
        m.editKey = 5;
        return m;
    };
    struct Case {
        const char* what;
        double hold;
        std::vector<SpeedSegment> segments;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        {"a hold ends the zoom", 1.5, {{0, 30, 1}}, {{0, 1}, {5, 1.35}, {6.5, 1}}},
        {"a hold of 0.3 s is too short to return", 0.3, {{0, 30, 1}}, {{0, 1}, {5, 1.35}, {5.62, 1}}},
        {"a hold just longer than 0.3 s returns", 0.31, {{0, 30, 1}}, {{0, 1}, {5, 1.35}, {5.31, 1}}},
        {"a hold ending in a cut adds nothing", 1.5, {{0, 6, 1}, {7, 30, 1}},
         {{0, 1}, {5, 1.35}, {5.62, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectKeys(camera({held(c.hold)}, 30, noLead, {}, std::nullopt, c.segments).keyframes,
                   c.keys);
    }
}

TEST(Camera, TailReturnsToWideBeforeTheEnd) {
    // Ends zoomed 1.88 s before the end: the tail key comes 0.8 s before the end at the latest.
    expectKeys(camera({click(2, {300, 300})}, 4).keyframes, {{0, 1}, {1.65, 1.35}, {2.62, 1}});
    expectKeys(camera({click(2, {300, 300})}, 3.3).keyframes, {{0, 1}, {1.65, 1.35}, {2.5, 1}});
    // Less than 0.6 s of quiet after the last moment: no tail.
    expectKeys(camera({click(2, {300, 300})}, 2.6).keyframes, {{0, 1}, {1.65, 1.35}});
}

TEST(Camera, ATakeTooShortForTheTailStillEndsWideWithItsKeysInOrder) {
    PlanConfig noLead;
    noLead.cameraLead = 0;
    struct Case {
        const char* what;
        double click;
        double duration;
        PlanConfig config;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        {"0.73 s: the tail would come 0.07 s before the start",
         0,
         0.73,
         {},
         {{0, 1}, {0, 1.35}, {0, 1}}},
        {"0.75 s", 0, 0.75, {}, {{0, 1}, {0, 1.35}, {0, 1}}},
        {"0.79 s", 0, 0.79, {}, {{0, 1}, {0, 1.35}, {0, 1}}},
        {"0.8 s: the tail at the start, as before", 0, 0.8, {}, {{0, 1}, {0, 1.35}, {0, 1}}},
        {"1 s: 0.8 s before the end", 0, 1, {}, {{0, 1}, {0, 1.35}, {0.2, 1}}},
        {"1.5 s: 0.5 s after the click", 0, 1.5, {}, {{0, 1}, {0, 1.35}, {0.62, 1}}},
        {"no lead: a zoom 0.75 s before the end",
         4.25,
         5,
         noLead,
         {{0, 1}, {4.25, 1.35}, {4.25, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto keys = camera({click(c.click, {300, 300})}, c.duration, c.config).keyframes;
        expectKeys(keys, c.keys);
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(),
                                   [](const auto& a, const auto& b) { return a.tOut < b.tOut; }));
        EXPECT_GE(keys.front().tOut, 0);
        // The key in force at the end, the last one at or before it, is wide.
        EXPECT_EQ(keys.back().zoom, 1.0);
        EXPECT_EQ(keys.back().center, kWide);
    }
}

TEST(Camera, FocusMomentsListEveryZoomableMoment) {
    Overrides overrides;
    overrides.disabledZoomSourceTimes = {6};
    Moment moved = click(8.5, {300, 300});
    moved.editKey = 8;
    Moment added{Kind::added, 12, 12.12, {400, 400}};
    added.editKey = 1e6;
    added.forcedZoom = 1.6;
    added.hold = 2;
    const std::vector<Moment> moments{
        click(2, {300, 300}, Rect{250, 280, 100, 40}),
        Moment{Kind::typing, 4, 5, {600, 600}, std::nullopt, std::string("Name")},
        click(6, {900, 900}),  // disabled: listed, but no camera move
        moved,
        added,
        Moment{Kind::scroll, 14, 15, {0, 0}},
        click(40, {10, 10}),  // beyond the kept material
    };
    const CameraPath path = camera(moments, 30, {}, overrides);
    ASSERT_EQ(path.focusMoments.size(), 5u);
    const FocusMoment& disabled = path.focusMoments[2];
    EXPECT_EQ(disabled.sourceTime, 6);
    EXPECT_EQ(disabled.zoom, 1.35);
    EXPECT_EQ(path.focusMoments[0].kind, "click");
    EXPECT_EQ(path.focusMoments[0].zoom, 1.9);
    EXPECT_EQ(path.focusMoments[1].kind, "typing");
    EXPECT_EQ(path.focusMoments[1].title, "Name");
    EXPECT_EQ(path.focusMoments[3].sourceTime, 8);
    EXPECT_EQ(path.focusMoments[3].effectiveSourceTime, 8.5);
    EXPECT_EQ(path.focusMoments[4], (FocusMoment{1e6, "added", std::nullopt, 1.6, 12.0, 2.0}));
    for (const CameraKeyframe& k : path.keyframes) EXPECT_NE(k.tOut, 6 - 0.35);
    // Centres stay 12 % inside the recording.
    for (const CameraKeyframe& k : path.keyframes) {
        EXPECT_GE(k.center.x, 0.12 * 1920 - 1e-9);
        EXPECT_LE(k.center.y, 0.88 * 1080 + 1e-9);
    }
}

}  // namespace
