#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scenario.h"
#include "planner/EditPlanner.h"

namespace {

using namespace mirvo;
using EditPlanner::clickMarkers;
using EditPlanner::Moment;
using EditPlanner::smoothCursor;
using EditPlanner::soundCues;
using Kind = EditPlanner::Moment::Kind;
using mirvo::testing::meta1080;
using mirvo::testing::Session;

TEST(SmoothCursor, AveragesOnlyMovesWithinFortyFiveMilliseconds) {
    struct Case {
        const char* name;
        std::vector<InputEvent> moves;  // in the order capture wrote them
        std::vector<CursorSample> expected;
    };
    const Case cases[] = {
        {"0.09 s apart: each stays put",
         {{1.0, EventKind::move, {0, 0}}, {1.09, EventKind::move, {90, 0}}},
         {{1.0, {0, 0}, "arrow"}, {1.09, {90, 0}, "arrow"}}},
        {"0.045 s apart: both ends of the window count",
         {{1.002, EventKind::move, {0, 0}}, {1.047, EventKind::move, {90, 30}}},
         {{1.002, {45, 15}, "arrow"}, {1.047, {45, 15}, "arrow"}}},
        {"the window slides",
         {{1.0, EventKind::move, {0, 0}},
          {1.03, EventKind::move, {30, 0}},
          {1.06, EventKind::move, {60, 0}},
          {1.09, EventKind::move, {90, 0}}},
         {{1.0, {15, 0}, "arrow"},
          {1.03, {30, 0}, "arrow"},
          {1.06, {60, 0}, "arrow"},
          {1.09, {75, 0}, "arrow"}}},
        {"late-written samples are put in time order",
         {{2.0, EventKind::move, {200, 0}}, {1.0, EventKind::move, {100, 0}}},
         {{1.0, {100, 0}, "arrow"}, {2.0, {200, 0}, "arrow"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto samples = smoothCursor(c.moves, {}, PlanConfig{});
        ASSERT_EQ(samples.size(), c.expected.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            EXPECT_EQ(samples[i].t, c.expected[i].t);
            EXPECT_DOUBLE_EQ(samples[i].pos.x, c.expected[i].pos.x) << "sample " << i;
            EXPECT_DOUBLE_EQ(samples[i].pos.y, c.expected[i].pos.y) << "sample " << i;
            EXPECT_EQ(samples[i].style, c.expected[i].style);
        }
    }
}

TEST(SmoothCursor, StyleShowsTypingThenClicks) {
    // Click at 1.0 (its release at 1.08 is no click); typing from 5.0 to 6.0 with a click at 5.8
    // inside it; a scroll from 8.0 to 9.0.
    const std::vector<Moment> moments = {
        {Kind::click, 1.0, 1.12, {0, 0}},
        {Kind::typing, 5.0, 6.0, {0, 0}},
        {Kind::click, 5.8, 5.92, {0, 0}},
        {Kind::scroll, 8.0, 9.0, {0, 0}},
    };
    struct Case {
        double t;
        const char* withHand;
        const char* withoutHand;
    };
    const Case cases[] = {
        {0.84, "arrow", "arrow"},       {0.85, "pointingHand", "arrow"},
        {1.0, "pointingHand", "arrow"}, {1.4, "pointingHand", "arrow"},
        {1.41, "arrow", "arrow"},       {1.45, "arrow", "arrow"},
        {4.99, "arrow", "arrow"},       {5.0, "iBeam", "iBeam"},
        {5.8, "iBeam", "iBeam"},        {6.0, "iBeam", "iBeam"},
        {6.1, "pointingHand", "arrow"}, {8.5, "arrow", "arrow"},
    };
    Session s;
    s.click(1.0, {10, 10}).click(5.8, {10, 10});
    for (const Case& c : cases) s.move(c.t, {c.t, 0});
    const auto events = s.events();

    PlanConfig handOff;
    handOff.pointerOnClick = false;
    const auto withHand = smoothCursor(events, moments, PlanConfig{});
    const auto withoutHand = smoothCursor(events, moments, handOff);
    ASSERT_EQ(withHand.size(), std::size(cases));
    ASSERT_EQ(withoutHand.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].t);
        EXPECT_EQ(withHand[i].t, cases[i].t);
        EXPECT_EQ(withHand[i].style, cases[i].withHand);
        EXPECT_EQ(withoutHand[i].style, cases[i].withoutHand);
    }
}

TEST(SmoothCursor, NoPointerSamplesNoPath) {
    EXPECT_TRUE(smoothCursor({}, {}, PlanConfig{}).empty());
    const auto events = Session().click(1.0, {5, 5}).type(2.0, "abc").scroll(3.0, {5, 5}).events();
    EXPECT_TRUE(smoothCursor(events, {{Kind::typing, 2.0, 2.44, {0, 0}}}, PlanConfig{}).empty());
}

TEST(ClickMarkers, OnlyClicksInKeptMaterial) {
    // Kept: 0–5 s and 8–12 s.
    const RemapCurve remap({{0, 5, 1}, {8, 12, 1}}, 0.35);
    const auto events = Session()
                            .click(1.0, {10, 20})
                            .click(6.5, {30, 40})  // cut
                            .click(9.0, {50, 60})
                            .click(12.5, {70, 80})  // after the end
                            .moves(0, 11, {0, 0}, {100, 100}, 10)
                            .key(2.0, "a")
                            .events();
    EXPECT_EQ(clickMarkers(events, remap),
              (std::vector<ClickMarker>{{1.0, {10, 20}}, {9.0, {50, 60}}}));
    EXPECT_TRUE(clickMarkers({}, remap).empty());
}

TEST(SoundCues, ClickCuesAtOutputTimes) {
    const RemapCurve remap({{0, 5, 1}, {8, 12, 1}}, 0.35);
    const std::vector<ClickMarker> clicks = {{1.0, {0, 0}}, {9.0, {0, 0}}};

    const auto cues = soundCues(clicks, {}, remap, PlanConfig{});
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_NEAR(cues[0].tOut, 1.0, 1e-9);
    EXPECT_NEAR(cues[1].tOut, 6.0, 1e-9);  // the 3 s cut has gone
    for (const SFXCue& c : cues) {
        EXPECT_EQ(c.kind, "click");
        EXPECT_EQ(c.gain, 1.0);
    }

    PlanConfig silent;
    silent.clickSFX = false;
    EXPECT_TRUE(soundCues(clicks, {}, remap, silent).empty());
}

TEST(SoundCues, WhooshOnZoomChangesOfAtLeastPointThree) {
    struct Case {
        const char* name;
        std::vector<double> zooms;  // keyframes one second apart from tOut 1
        std::vector<double> whooshAt;
    };
    const Case cases[] = {
        {"1.0 to 1.35", {1.35}, {1}},
        {"1.0 to 1.25", {1.25}, {}},
        {"1.0 to 1.3", {1.3}, {1}},
        {"out and back to wide", {1.0, 1.6, 1.6, 1.0}, {2, 4}},
        // The comparison is with the previous keyframe, not the last one that whooshed.
        {"creeping zoom", {1.25, 1.5, 1.75}, {}},
        {"down a step", {1.9, 1.6}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CameraKeyframe> keys;
        for (std::size_t i = 0; i < c.zooms.size(); ++i)
            keys.push_back({static_cast<double>(i + 1), {960, 540}, c.zooms[i]});
        std::vector<SFXCue> expected;
        for (double t : c.whooshAt) expected.push_back({t, "whoosh", 0.7});
        EXPECT_EQ(soundCues({}, keys, RemapCurve(), PlanConfig{}), expected);

        PlanConfig quiet;
        quiet.whooshSFX = false;
        EXPECT_TRUE(soundCues({}, keys, RemapCurve(), quiet).empty());
    }
}

TEST(SoundCues, SortedByOutputTimeClicksFirst) {
    const RemapCurve remap({{0, 10, 1}}, 0.35);
    const std::vector<ClickMarker> clicks = {{2.0, {0, 0}}, {4.0, {0, 0}}};
    const std::vector<CameraKeyframe> keys = {
        {0.0, {960, 540}, 1.0}, {1.0, {500, 500}, 1.6}, {2.0, {960, 540}, 1.0}};
    const auto cues = soundCues(clicks, keys, remap, PlanConfig{});
    std::vector<std::string> kinds;
    for (const SFXCue& c : cues) kinds.push_back(c.kind);
    EXPECT_EQ(kinds, (std::vector<std::string>{"whoosh", "click", "whoosh", "click"}));
    ASSERT_EQ(cues.size(), 4u);
    EXPECT_EQ(cues[0].tOut, 1.0);
    EXPECT_NEAR(cues[1].tOut, 2.0, 1e-9);
    EXPECT_EQ(cues[2].tOut, 2.0);
    EXPECT_NEAR(cues[3].tOut, 4.0, 1e-9);
}

TEST(PointerAndSound, EmptyRecordingHasNoPathClicksOrCues) {
    EditPlanner::Inputs in;
    in.meta = meta1080(10);
    const EditPlan plan = EditPlanner::plan(in);
    EXPECT_TRUE(plan.cursor.empty());
    EXPECT_TRUE(plan.clicks.empty());
    EXPECT_TRUE(plan.sfx.empty());
}

TEST(PointerAndSound, ClicksInRemovedMaterialGiveNoMarkerOrCue) {
    EditPlanner::Inputs in;
    in.meta = meta1080(20);
    in.config.whooshSFX = false;
    in.events = Session()
                    .click(1.0, {100, 100})
                    .click(8.0, {200, 200})
                    .click(15.0, {300, 300})
                    .moves(0, 20, {0, 0}, {500, 500}, 10)
                    .events();
    in.overrides.removedRanges = {{7.5, 8.5}};
    const EditPlan plan = EditPlanner::plan(in);
    const RemapCurve remap(plan.timeRemap, 0.35);

    EXPECT_EQ(plan.clicks, (std::vector<ClickMarker>{{1.0, {100, 100}}, {15.0, {300, 300}}}));
    ASSERT_EQ(plan.sfx.size(), 2u);
    EXPECT_EQ(plan.sfx[0], (SFXCue{remap.outputTime(1.0), "click", 1.0}));
    EXPECT_EQ(plan.sfx[1], (SFXCue{remap.outputTime(15.0), "click", 1.0}));
}

}  // namespace
