// Numbers no real recording or setting holds, finite but huge, zero or negative, still make a plan
// that can be written and read back, with a positive, finite speed on every kept range.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "Scenario.h"
#include "core/PlanBounds.h"
#include "planner/EditPlanner.h"

namespace {

using namespace mirvo;
using mirvo::testing::meta1080;
using mirvo::testing::Session;

// A short session with every kind of moment, music and a user's removal, so that each stage of the
// planner meets the odd number.
EditPlanner::Inputs ordinaryInputs() {
    Session s;
    s.moves(0.5, 1.5, {100, 100}, {900, 500})
        .click(2, {900, 500}, mirvo::testing::ax("AXTextField", {800, 480, 300, 40}))
        .type(2.5, "hello world")
        .scroll(8, {600, 600})
        .scroll(8.3, {600, 600})
        .click(14, {300, 300});
    EditPlanner::Inputs in;
    in.events = s.events();
    in.meta = meta1080(20);
    in.output = {1920, 1080, 60};
    in.config.showKeystrokes = true;
    in.music = EditPlanner::MusicInfo{"/b/music.m4a", {120, 0.5, 0.1, 180}, 3, 60};
    return in;
}

void expectPlanRoundTrips(const EditPlan& plan) {
    std::string text;
    try {
        text = json::encode(plan);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    EditPlan decoded;
    ASSERT_NO_THROW(decoded = json::decode<EditPlan>(text)) << text.substr(0, 2000);
    EXPECT_EQ(decoded, plan);
    for (const SpeedSegment& s : plan.timeRemap) {
        EXPECT_TRUE(std::isfinite(s.speed) && s.speed > 0) << s.speed;
        EXPECT_TRUE(std::isfinite(s.sourceStart) && std::isfinite(s.sourceEnd));
        EXPECT_LT(s.sourceStart, s.sourceEnd);
    }
    EXPECT_TRUE(std::isfinite(RemapCurve(plan.timeRemap, kPlanRampDuration).outputDuration()));
    // and the exporter takes it: every number within what the renderer can use
    EXPECT_NO_THROW(PlanBounds::check(plan));
}

TEST(PlanBounds, OutlandishInputsStillMakeAPlanThatReadsBack) {
    constexpr double kHuge = 1e308;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(EditPlanner::Inputs&)> change;
    };
    const Case cases[] = {
        {"two pointer moves far off the screen",
         [](auto& in) {
             in.events.push_back({15, EventKind::move, {kHuge, kHuge}});
             in.events.push_back({15.01, EventKind::move, {kHuge, -kHuge}});
         }},
        {"a click far off the screen",
         [](auto& in) {
             in.events.push_back({15,
                                  EventKind::click,
                                  {-kHuge, kHuge},
                                  0,
                                  {},
                                  {},
                                  AXInfo{"AXButton", {kHuge, kHuge, kHuge, kHuge}, {}}});
         }},
        {"a scroll by a huge amount",
         [](auto& in) {
             in.events.push_back({9, EventKind::scroll, {0, 0}, {}, {}, Vec2{kHuge, -kHuge}, {}});
         }},
        {"events at huge times",
         [](auto& in) {
             in.events.push_back({kHuge, EventKind::click, {10, 10}});
             in.events.push_back({kHuge, EventKind::keyDown, {10, 10}, {}, "a", {}, {}});
             in.events.push_back({kHuge, EventKind::keyDown, {10, 10}, {}, "b", {}, {}});
         }},
        {"events at huge negative times",
         [](auto& in) {
             in.events.insert(in.events.begin(), {-kHuge, EventKind::click, {10, 10}});
             in.events.insert(in.events.begin(), {-kHuge, EventKind::move, {10, 10}});
         }},
        {"a huge duration", [](auto& in) { in.meta.duration = 4.3e301; }},
        {"the largest duration", [](auto& in) { in.meta.duration = kHuge; }},
        {"a huge duration without events",
         [](auto& in) {
             in.events.clear();
             in.meta.duration = 4.3e301;
         }},
        {"a negative duration", [](auto& in) { in.meta.duration = -5; }},
        {"no typing speed-up at all", [](auto& in) { in.config.typingSpeed = 0; }},
        {"a negative typing speed", [](auto& in) { in.config.typingSpeed = -2; }},
        {"a huge typing speed", [](auto& in) { in.config.typingSpeed = kHuge; }},
        {"a zero scroll speed", [](auto& in) { in.config.scrollSpeed = 0; }},
        {"a huge scroll speed", [](auto& in) { in.config.scrollSpeed = kHuge; }},
        {"huge handles and idle threshold",
         [](auto& in) {
             in.config.idleThreshold = kHuge;
             in.config.preHandle = kHuge;
             in.config.postHandle = kHuge;
         }},
        {"negative handles and idle threshold",
         [](auto& in) {
             in.config.idleThreshold = -kHuge;
             in.config.preHandle = -kHuge;
             in.config.postHandle = -kHuge;
         }},
        {"huge camera timings",
         [](auto& in) {
             in.config.cameraLead = -kHuge;
             in.config.minKeyframeSpacing = kHuge;
             in.config.wideAfter = kHuge;
         }},
        {"huge zoom levels and focus share",
         [](auto& in) {
             in.config.zoomLevels = {kHuge, -kHuge, kHuge, kHuge};
             in.config.focusFraction = kHuge;
         }},
        {"numbers that are not numbers in the settings",
         [](auto& in) {
             in.config.typingSpeed = kNaN;
             in.config.scrollSpeed = kInf;
             in.config.idleThreshold = kNaN;
             in.config.zoomLevels = {kNaN, kNaN};
             in.meta.duration = kNaN;
         }},
        {"a beat period of a lifetime", [](auto& in) { in.music->grid.period = 1e307; }},
        {"a beat grid of huge numbers",
         [](auto& in) {
             in.music->grid = {kHuge, kHuge, -kHuge, kHuge};
         }},
        {"a beat grid of huge numbers and a long recording",
         [](auto& in) {
             in.music->grid = {1, 1e300, 1e300, kHuge};
             in.meta.duration = 4.3e301;
         }},
        {"a zero beat period", [](auto& in) { in.music->grid.period = 0; }},
        {"speech and chapters at huge times",
         [](auto& in) {
             in.transcript = {{-kHuge, 3, "before"}, {5, 6, "words"}, {kHuge, kHuge, "never"}};
             in.semantics = SemanticNotes{kHuge, {{-kHuge, "a"}, {kHuge, "b"}}};
         }},
        {"framing hints of huge size",
         [](auto& in) {
             in.framingHints = {{2, {kHuge, kHuge, kHuge, kHuge}}, {14, {-kHuge, 0, kHuge, 40}}};
         }},
        {"the user's edits at huge times",
         [](auto& in) {
             in.overrides.zoomEdits = {{2, kHuge, kHuge, {}}, {14, -kHuge, -kHuge, {}}};
             in.overrides.addedZooms = {{kHuge, kHuge, kHuge, 2}, {-kHuge, 5, kHuge, 1.5}};
             in.overrides.removedRanges = {{-kHuge, 1}, {19, kHuge}};
             in.overrides.disabledZoomSourceTimes = {kHuge};
         }},
        {"a huge music section",
         [](auto& in) {
             in.music->start = -kHuge;
             in.music->end = kHuge;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditPlanner::Inputs in = ordinaryInputs();
        c.change(in);
        expectPlanRoundTrips(EditPlanner::plan(in));
    }
}

}  // namespace

namespace {

using namespace mirvo;

// The bounds leave every configuration the settings make as it is.
TEST(PlanBounds, SettingsConfigurationsAreLeftAsTheyAre) {
    std::vector<PlanConfig> configs(5);
    configs[1].zoomLevels = {1.0, 1.25, 1.4, 1.6};
    configs[2].zoomLevels = {1.0, 1.5, 1.8, 2.1};
    configs[3].idleThreshold = 1e9;
    configs[4].typingSpeed = 1;
    configs[4].idleThreshold = 0.8;
    configs[4].showKeystrokes = true;
    for (const PlanConfig& c : configs) EXPECT_EQ(c.bounded(), c);
    const BeatGrid grids[] = {{}, {60 / 0.32, 0.32, 0.01, 240}, {60, 1, 0.5, 3600}, {0, 0, 0, 0}};
    for (const BeatGrid& g : grids) EXPECT_EQ(g.bounded(), g);
}

TEST(PlanBounds, OutlandishBeatPeriodsAreNoBeat) {
    for (const double period : {1e307, 3.5, 0.1, -0.5, std::nan("")}) {
        SCOPED_TRACE(period);
        const BeatGrid g = BeatGrid{120, period, 0.2, 60}.bounded();
        EXPECT_EQ(g.period, 0);
        EXPECT_TRUE(g.beats().empty());
        EXPECT_EQ(g.nearestBeat(3.3), 3.3);
    }
}

}  // namespace
