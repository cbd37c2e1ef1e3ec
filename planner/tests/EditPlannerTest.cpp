// The whole planner on small hand-built sessions, properties every plan must have, and reviewed
// plans of realistic sessions kept as files.
#include "planner/EditPlanner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "Scenario.h"
#include "SyntheticSession.h"
#include "core/FileIO.h"
#include "core/PlanBounds.h"

namespace {

using namespace mirvo;
using mirvo::testing::ax;
using mirvo::testing::meta1080;
using mirvo::testing::Session;

const Vec2 kWide{960, 540};

EditPlanner::Inputs inputs(const Session& session, double duration) {
    EditPlanner::Inputs in;
    in.events = session.events();
    in.meta = meta1080(duration);
    in.output = {1920, 1080, 60};
    return in;
}

// Properties of every plan, whatever the session.
void checkInvariants(const EditPlan& plan, const EditPlanner::Inputs& in) {
    SCOPED_TRACE("invariants");
    for (std::size_t i = 0; i < plan.timeRemap.size(); ++i) {
        const SpeedSegment& s = plan.timeRemap[i];
        EXPECT_LT(s.sourceStart, s.sourceEnd) << i;
        EXPECT_GE(s.sourceStart, 0) << i;
        EXPECT_LE(s.sourceEnd, in.meta.duration + 1e-9) << i;
        EXPECT_GT(s.speed, 0) << i;
        if (i > 0) {
            EXPECT_LE(plan.timeRemap[i - 1].sourceEnd, s.sourceStart + 1e-9) << i;
        }
    }
    const RemapCurve curve(plan.timeRemap, 0.35);
    for (std::size_t i = 1; i < curve.sampleCount(); ++i) {
        ASSERT_LE(curve.sourceSamples()[i - 1], curve.sourceSamples()[i]);
        ASSERT_LE(curve.outputSamples()[i - 1], curve.outputSamples()[i]);
    }
    const double end = curve.outputDuration();
    auto sortedWithin = [&](const auto& list, auto time, const char* what) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_GE(time(list[i]), 0) << what << " " << i;
            EXPECT_LE(time(list[i]), end + 1e-9) << what << " " << i;
            if (i > 0) {
                EXPECT_LE(time(list[i - 1]), time(list[i])) << what << " " << i;
            }
        }
    };
    ASSERT_FALSE(plan.camera.empty());
    EXPECT_EQ(plan.camera.front().tOut, 0);
    sortedWithin(
        plan.camera, [](const CameraKeyframe& k) { return k.tOut; }, "camera");
    sortedWithin(plan.sfx, [](const SFXCue& c) { return c.tOut; }, "sfx");
    if (plan.captions)
        sortedWithin(*plan.captions, [](const CaptionChip& c) { return c.tOut; }, "captions");
    if (plan.keystrokes) {
        for (const KeystrokeChip& k : *plan.keystrokes) EXPECT_LE(k.tOut, k.tOutEnd);
    }
    for (std::size_t i = 1; i < plan.cursor.size(); ++i)
        EXPECT_LE(plan.cursor[i - 1].t, plan.cursor[i].t);
    const std::set<std::string> styles{"arrow", "iBeam", "pointingHand"};
    for (const CursorSample& c : plan.cursor) EXPECT_TRUE(styles.count(c.style)) << c.style;
    for (const ClickMarker& c : plan.clicks) EXPECT_TRUE(curve.contains(c.t)) << c.t;
    ASSERT_TRUE(plan.focusMoments);
    EXPECT_FALSE(plan.titleCard || plan.endCard);
    EXPECT_EQ(json::decode<EditPlan>(json::encode(plan)), plan);
    // The renderer takes every plan the planner makes.
    EXPECT_NO_THROW(PlanBounds::check(plan));
}

EditPlan planChecked(const EditPlanner::Inputs& in) {
    const EditPlan plan = EditPlanner::plan(in);
    checkInvariants(plan, in);
    // Equal inputs, equal plans.
    EXPECT_EQ(EditPlanner::plan(in), plan);
    return plan;
}

TEST(EditPlanner, NoEventsKeepsTheWholeRecordingWide) {
    EditPlanner::Inputs in = inputs(Session(), 12);
    EditPlan plan = planChecked(in);
    EXPECT_EQ(plan.timeRemap, (std::vector<SpeedSegment>{{0, 12, 1}}));
    EXPECT_EQ(plan.camera, (std::vector<CameraKeyframe>{{0, kWide, 1}}));
    EXPECT_TRUE(plan.cursor.empty() && plan.clicks.empty() && plan.sfx.empty());
    EXPECT_TRUE(plan.focusMoments->empty());
    EXPECT_FALSE(plan.keystrokes || plan.captions || plan.chapters || plan.music);
    EXPECT_EQ(plan.output, (OutputSpec{1920, 1080, 60}));

    in.config.showKeystrokes = true;
    plan = planChecked(in);
    ASSERT_TRUE(plan.keystrokes);
    EXPECT_TRUE(plan.keystrokes->empty());
}

TEST(EditPlanner, ClickOnAButton) {
    Session s;
    s.moves(0, 3, {200, 200}, {960, 516}).click(3, {960, 516}, ax("AXButton", {900, 500, 120, 32}, "Save"));
    s.moves(3.01, 6, {960, 516}, {1000, 600});
    const EditPlan plan = planChecked(inputs(s, 6));

    EXPECT_EQ(plan.timeRemap.size(), 1u);
    EXPECT_NEAR(plan.timeRemap[0].sourceStart, 2.1, 1e-9);
    EXPECT_NEAR(plan.timeRemap[0].sourceEnd, 4.42, 1e-9);
    // Zoom on the button's centre, at the top level (a 120 px element asks for more than 1.9).
    ASSERT_EQ(plan.camera.size(), 3u);
    EXPECT_NEAR(plan.camera[1].tOut, 0.55, 1e-9);
    EXPECT_EQ(plan.camera[1].center, (Vec2{960, 516}));
    EXPECT_EQ(plan.camera[1].zoom, 1.9);
    EXPECT_EQ(plan.camera[2].zoom, 1.0);  // back to wide after the action
    EXPECT_NEAR(plan.camera[2].tOut, 1.52, 1e-9);
    ASSERT_EQ(plan.clicks.size(), 1u);
    ASSERT_EQ(plan.sfx.size(), 3u);
    EXPECT_EQ(plan.sfx[0].kind, "whoosh");
    EXPECT_EQ(plan.sfx[1].kind, "click");
    EXPECT_NEAR(plan.sfx[1].tOut, 0.9, 1e-9);
    EXPECT_EQ(plan.sfx[2].kind, "whoosh");
    ASSERT_EQ(plan.focusMoments->size(), 1u);
    EXPECT_EQ(plan.focusMoments->front().title, "Save");
    for (const CursorSample& c : plan.cursor) {
        const bool nearClick = c.t >= 3 - 0.15 && c.t <= 3 + 0.4;
        EXPECT_EQ(c.style, nearClick ? "pointingHand" : "arrow") << c.t;
    }
}

TEST(EditPlanner, AClickInATakeShorterThanTheLeadOutStillEndsWide) {
    for (const double duration : {0.75, 0.79, 1.0}) {
        SCOPED_TRACE(duration);
        Session s;
        s.click(0, {960, 516}, ax("AXButton", {900, 500, 120, 32}, "Save"));
        const EditPlan plan = planChecked(inputs(s, duration));
        ASSERT_GE(plan.camera.size(), 2u);
        EXPECT_EQ(plan.camera[1].zoom, 1.9);
        EXPECT_EQ(plan.camera.back().zoom, 1.0);
        EXPECT_EQ(plan.camera.back().center, kWide);
    }
}

TEST(EditPlanner, TypingIntoAField) {
    Session s;
    s.moves(0, 2, {200, 200}, {800, 418}).click(2, {800, 418}, ax("AXTextField", {600, 400, 400, 36}, "Name"));
    s.type(2.5, "hello world", 0.12, {800, 418});
    s.moves(2.01, 6, {800, 418}, {820, 430});
    EditPlanner::Inputs in = inputs(s, 6);
    in.config.showKeystrokes = true;
    const EditPlan plan = planChecked(in);

    // The inner part of the run plays at typing speed.
    ASSERT_EQ(plan.timeRemap.size(), 3u);
    EXPECT_NEAR(plan.timeRemap[1].sourceStart, 2.65, 1e-9);
    EXPECT_NEAR(plan.timeRemap[1].sourceEnd, 3.8, 1e-9);
    EXPECT_EQ(plan.timeRemap[1].speed, 2.4);
    // Click and typing share the field: one zoom, two focus moments.
    ASSERT_EQ(plan.focusMoments->size(), 2u);
    EXPECT_EQ((*plan.focusMoments)[1].kind, "typing");
    EXPECT_EQ((*plan.focusMoments)[1].title, "Name");
    EXPECT_EQ(plan.camera[1].center, (Vec2{800, 418}));
    EXPECT_EQ(plan.camera[1].zoom, 1.35);  // 1920 × 0.18 / 400 = 0.86, nearest step 1.35
    for (const CursorSample& c : plan.cursor) {
        if (c.t >= 2.5 && c.t <= 3.9) {
            EXPECT_EQ(c.style, "iBeam") << c.t;
        }
    }
    ASSERT_TRUE(plan.keystrokes);
    ASSERT_EQ(plan.keystrokes->size(), 11u);
    EXPECT_EQ(plan.keystrokes->back().label, "hello world");
}

TEST(EditPlanner, ScrollingSpeedsUpAndShowsTheWholePage) {
    Session s;
    s.click(2, {300, 300}, ax("AXButton", {260, 290, 80, 20}, "Open"));
    for (int i = 0; i <= 10; ++i) s.scroll(4.5 + 0.1 * i, {900, 500});
    const EditPlan plan = planChecked(inputs(s, 10));
    bool scrollPiece = false;
    for (const SpeedSegment& seg : plan.timeRemap)
        if (seg.speed == 1.6) {
            scrollPiece = true;
            EXPECT_NEAR(seg.sourceStart, 4.5, 1e-9);
            EXPECT_NEAR(seg.sourceEnd, 5.6, 1e-9);
        }
    EXPECT_TRUE(scrollPiece);
    ASSERT_GE(plan.camera.size(), 3u);
    EXPECT_GT(plan.camera[1].zoom, 1.05);
    EXPECT_EQ(plan.camera[2].zoom, 1.0);
    EXPECT_EQ(plan.camera[2].center, kWide);
}

TEST(EditPlanner, IdleGapIsCutAndNarrationProtectsIt) {
    Session s;
    s.click(2, {300, 300}).click(12, {1500, 800});
    EditPlanner::Inputs in = inputs(s, 16);
    EditPlan plan = planChecked(in);
    ASSERT_EQ(plan.timeRemap.size(), 2u);
    EXPECT_NEAR(plan.timeRemap[0].sourceEnd, 2.72, 1e-9);
    EXPECT_NEAR(plan.timeRemap[1].sourceStart, 11.55, 1e-9);
    EXPECT_NEAR(plan.outputDuration(), 1.62 + 1.87, 1e-9);

    // Talking through the pause keeps it, with captions, and the music ducks instead of snapping.
    in.transcript = {{5, 8, " Now we wait for the build. "}};
    in.narration = NarrationPlan{"/b/narration.wav", -0.05, 0};
    in.music = EditPlanner::MusicInfo{"/b/music.m4a", {120, 0.5, 0.2, 120}, 0, 0};
    plan = planChecked(in);
    ASSERT_EQ(plan.timeRemap.size(), 3u);
    EXPECT_NEAR(plan.timeRemap[1].sourceStart, 4.75, 1e-9);
    EXPECT_NEAR(plan.timeRemap[1].sourceEnd, 8.25, 1e-9);
    for (const SpeedSegment& seg : plan.timeRemap) EXPECT_EQ(seg.speed, 1);  // no beat snapping
    ASSERT_TRUE(plan.captions);
    EXPECT_EQ(plan.captions->front().text, "Now we wait for the build.");
    EXPECT_EQ(plan.narration, in.narration);
    ASSERT_TRUE(plan.music);
    EXPECT_EQ(plan.music->gainDb, -16);
    ASSERT_EQ(plan.music->duckPoints.size(), 2u);
    EXPECT_EQ(plan.music->duckPoints[0].gainDb, -9);
    EXPECT_EQ(plan.music->duckPoints[1].gainDb, 0);
}

TEST(EditPlanner, RemovedRangesDropTheirClicks) {
    Session s;
    s.click(2, {300, 300}).click(3, {600, 600}).click(4, {900, 900});
    EditPlanner::Inputs in = inputs(s, 8);
    in.overrides.removedRanges = {{2.5, 3.5}};
    const EditPlan plan = planChecked(in);
    ASSERT_EQ(plan.timeRemap.size(), 2u);
    EXPECT_EQ(plan.timeRemap[0].sourceEnd, 2.5);
    EXPECT_EQ(plan.timeRemap[1].sourceStart, 3.5);
    ASSERT_EQ(plan.clicks.size(), 2u);
    EXPECT_EQ(plan.clicks[0].t, 2);
    EXPECT_EQ(plan.clicks[1].t, 4);
}

TEST(EditPlanner, ZoomOverridesChangeOnlyTheCamera) {
    Session s;
    s.moves(0, 20, {100, 100}, {1800, 1000});
    s.click(2, {300, 300}).click(6, {900, 700}).click(10, {1500, 800});
    s.type(13, "abcdef", 0.15, {400, 400});
    EditPlanner::Inputs in = inputs(s, 20);
    const EditPlan plain = planChecked(in);

    in.overrides.disabledZoomSourceTimes = {6};
    in.overrides.zoomEdits = {{10, 10.5, 2.0, 1.6}};
    in.overrides.addedZooms = {{1e6, 6.3, 1.0, 1.9}};
    in.overrides.deletedZoomSourceTimes = {2};
    const EditPlan edited = planChecked(in);

    EXPECT_EQ(edited.timeRemap, plain.timeRemap);
    EXPECT_EQ(edited.cursor, plain.cursor);
    EXPECT_EQ(edited.clicks, plain.clicks);
    EXPECT_NE(edited.camera, plain.camera);
    std::vector<double> keys;
    for (const FocusMoment& f : *edited.focusMoments) keys.push_back(f.sourceTime);
    EXPECT_EQ(keys, (std::vector<double>{6, 1e6, 10, 13}));  // the deleted one is gone
    const FocusMoment& moved = (*edited.focusMoments)[2];
    EXPECT_EQ(moved.effectiveSourceTime, 10.5);
    EXPECT_EQ(moved.zoom, 1.6);
    EXPECT_EQ(moved.hold, 2.0);
}

TEST(EditPlanner, MusicWithoutSpeechSnapsCutsToTheBeat) {
    Session s;
    s.click(2, {300, 300}).click(12, {1500, 800}).click(25, {700, 500});
    EditPlanner::Inputs in = inputs(s, 30);
    const EditPlan unsnapped = planChecked(in);
    in.music = EditPlanner::MusicInfo{"/b/music.m4a", {100, 0.6, 0.15, 120}, 3.0, 0};
    const EditPlan plan = planChecked(in);
    ASSERT_EQ(plan.timeRemap.size(), unsnapped.timeRemap.size());
    // Each run now ends on a multiple of the beat period in output time (where it was near one).
    const RemapCurve curve(plan.timeRemap, 0.35);
    int onBeat = 0;
    for (const SpeedSegment& seg : plan.timeRemap) {
        const double out = curve.outputTime(seg.sourceEnd);
        if (std::abs(out / 0.6 - std::round(out / 0.6)) < 1e-3) ++onBeat;
    }
    EXPECT_GE(onBeat, 2);
    ASSERT_TRUE(plan.music);
    EXPECT_EQ(plan.music->gainDb, -11);
    EXPECT_NEAR(plan.music->sourceOffset, 0.15 + 0.6 * 5, 1e-9);  // the beat nearest 3.0 s
}

TEST(EditPlanner, RandomSessionsKeepTheInvariants) {
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        mirvo::testing::SyntheticSession session(90, seed);
        EditPlanner::Inputs in;
        in.events = session.events();
        in.meta = session.meta();
        in.output = {1920, 1080, 60};
        in.config.showKeystrokes = seed % 2 == 0;
        in.config.pointerOnClick = seed % 3 != 0;
        if (seed % 4 == 1) in.config.idleThreshold = 1e9;
        if (seed % 3 == 1) in.music = EditPlanner::MusicInfo{"/m.m4a", {118, 60.0 / 118, 0.3, 200}, 12, 40};
        if (seed % 5 == 2) in.transcript = {{10, 14, "first"}, {40, 41.5, "second"}};
        if (seed % 2 == 1)
            in.semantics = SemanticNotes{30.0, {{5, "Start"}, {45, "Middle"}, {80, "End"}}};
        if (seed % 3 == 2) {
            in.overrides.removedRanges = {{20, 25}};
            in.overrides.addedZooms = {{1e6, 50, 1.5, 1.9}};
        }
        const EditPlan plan = planChecked(in);
        // Events handed beside the inputs are planned in place of theirs.
        EditPlanner::Inputs other = in;
        other.events = {{1, EventKind::click, {10, 10}, 0}};
        EXPECT_EQ(EditPlanner::plan(other, in.events), plan);
    }
}

// One list element per line, so that a reviewer can read a plan and a diff shows what moved.
std::string reviewableJson(const EditPlan& plan) {
    const json::Json doc = plan;
    std::string text = "{\n";
    bool first = true;
    for (const auto& [key, value] : doc.items()) {
        text += first ? "" : ",\n";
        first = false;
        text += "\"" + key + "\": ";
        if (value.is_array() && !value.empty()) {
            text += "[\n";
            for (std::size_t i = 0; i < value.size(); ++i)
                text += "  " + json::dump(value[i], {json::Layout::Compact, false}) +
                        (i + 1 < value.size() ? ",\n" : "\n");
            text += "]";
        } else {
            text += json::dump(value, {json::Layout::Compact, false});
        }
    }
    text += "\n}\n";
    EXPECT_EQ(json::decode<EditPlan>(text), plan);
    return text;
}

// Reviewed plans of two realistic sessions. Regenerate with MIRVO_UPDATE_GOLDEN=1 and review
// the difference before committing it.
void compareWithGolden(const EditPlan& plan, const std::string& name) {
    const std::filesystem::path file = std::filesystem::path(MIRVO_GOLDEN_DIR) / name;
    const std::string text = reviewableJson(plan);
    if (std::getenv("MIRVO_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(file.parent_path());
        replaceFile(file, text);
        GTEST_SKIP() << "rewrote " << file;
    }
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(readFile(file), text) << "plan differs from " << file;
}

TEST(EditPlannerGolden, ProductWalkthrough) {
    mirvo::testing::SyntheticSession session(40, 7, /*pointerHz=*/20);
    EditPlanner::Inputs in;
    in.events = session.events();
    in.meta = session.meta();
    in.output = {1920, 1080, 60};
    in.config.showKeystrokes = true;
    in.music = EditPlanner::MusicInfo{"/home/user/Videos/Mirvo/demo.mirvo/music.m4a",
                                      {120, 0.5, 0.12, 95}, 8.3, 0};
    const EditPlan plan = planChecked(in);
    compareWithGolden(plan, "walkthrough.editplan.json");
}

TEST(EditPlannerGolden, NarratedDemoWithEdits) {
    mirvo::testing::SyntheticSession session(36, 11, /*pointerHz=*/20);
    EditPlanner::Inputs in;
    in.events = session.events();
    in.meta = session.meta();
    in.meta.narrationOffset = -0.08;
    in.output = {1080, 1920, 30};
    in.config.zoomLevels = {1.0, 1.5, 1.8, 2.1};
    in.transcript = {{1.2, 4.0, "Let's set up a new project."},
                     {9.5, 13.0, "First we give it a name, then we pick a template and the "
                                 "folder where it should live on disk."},
                     {24.0, 26.5, "And that's it."}};
    in.narration = NarrationPlan{"/home/user/Videos/Mirvo/demo.mirvo/narration.wav", -0.08, 0};
    in.semantics = SemanticNotes{20.0, {{1.0, "Create"}, {9.0, "Configure"}, {24, "Done"}}};
    in.webcam = WebcamPlan{"/home/user/Videos/Mirvo/demo.mirvo/webcam.mov", 0.1, "bottomRight", 0.24,
                           "circle", true, std::nullopt, true, 1, true, false, false};
    in.overrides.removedRanges = {{30, 33}};
    in.overrides.disabledZoomSourceTimes = {};
    in.overrides.addedZooms = {{1000001, 16, 1.5, 1.8}};
    const EditPlan plan = planChecked(in);
    compareWithGolden(plan, "narrated.editplan.json");
}

}  // namespace
