#include "app/preview/PreviewFrame.h"

#include <gtest/gtest.h>

#include <string>

namespace mirvo::app {
namespace {

// Ten seconds played straight, so that output and source times agree.
EditPlan straightPlan() {
    EditPlan plan;
    plan.output = {1280, 720, 30};
    plan.timeRemap = {{0, 30, 1}};
    plan.cursor = {{0, {10, 10}, "arrow"}, {20, {210, 110}, "iBeam"}};
    return plan;
}

TEST(PreviewFrameValues, ClickPulseAndRipplesAroundTheSourceTime) {
    const struct {
        const char* name;
        double clickBefore;  // seconds the click lies before the frame's source time
        double pulse;
        std::optional<double> ripple;
    } cases[] = {
        {"0.1 s before", 0.1, 1 - 0.1 / 0.15, 0.1 / 0.45},
        {"0.2 s before", 0.2, 0, 0.2 / 0.45},
        {"0.5 s before", 0.5, 0, std::nullopt},
        {"0.1 s after", -0.1, 1 - 0.1 / 0.15, std::nullopt},
        {"at the click", 0, 1, 0},
    };
    const double t = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditPlan plan = straightPlan();
        plan.clicks = {{t - c.clickBefore, {40, 50}}};
        const RemapCurve remap(plan.timeRemap, 0.35);
        const PreviewFrameValues v = previewFrameValues(plan, remap, t);
        EXPECT_DOUBLE_EQ(v.sourceTime, t);
        ASSERT_TRUE(v.overlays.cursor);
        EXPECT_NEAR(v.overlays.cursor->clickPulse, c.pulse, 1e-9);
        EXPECT_EQ(v.overlays.cursor->alpha, 1.0);
        EXPECT_EQ(v.overlays.cursor->style, "arrow");
        EXPECT_NEAR(v.overlays.cursor->pos.x, 10 + 200 * t / 20, 1e-9);
        if (c.ripple) {
            ASSERT_EQ(v.overlays.ripples.size(), 1u);
            EXPECT_NEAR(v.overlays.ripples[0].progress, *c.ripple, 1e-9);
            EXPECT_EQ(v.overlays.ripples[0].pos, (Vec2{40, 50}));
        } else {
            EXPECT_TRUE(v.overlays.ripples.empty());
        }
    }
}

TEST(PreviewFrameValues, WithoutPointerSamplesRipplesStillShowAndTheStrongestPulseWins) {
    EditPlan plan = straightPlan();
    plan.cursor.clear();
    plan.clicks = {{4.9, {1, 2}}, {5.3, {3, 4}}, {4.95, {5, 6}}};
    const PreviewFrameValues v = previewFrameValues(plan, RemapCurve(plan.timeRemap, 0.35), 5);
    EXPECT_FALSE(v.overlays.cursor);
    // Plan order, only clicks at or before the source time.
    ASSERT_EQ(v.overlays.ripples.size(), 2u);
    EXPECT_EQ(v.overlays.ripples[0].pos, (Vec2{1, 2}));
    EXPECT_EQ(v.overlays.ripples[1].pos, (Vec2{5, 6}));

    plan.cursor = straightPlan().cursor;
    const PreviewFrameValues withPointer =
        previewFrameValues(plan, RemapCurve(plan.timeRemap, 0.35), 5);
    ASSERT_TRUE(withPointer.overlays.cursor);
    EXPECT_NEAR(withPointer.overlays.cursor->clickPulse, 1 - 0.05 / 0.15, 1e-9);
}

// Chips and captions: the last one in list order covering t; chapters: shown from their time to
// 2.8 s after, inclusive.
TEST(PreviewFrameValues, LabelsCoveringThePlayhead) {
    EditPlan plan = straightPlan();
    plan.keystrokes = std::vector<KeystrokeChip>{{1, 3, "⌘C"}, {2, 4, "⌘V"}};
    plan.captions = std::vector<CaptionChip>{{1, 3, "first"}, {2, 4, "second"}};
    plan.chapters = std::vector<ChapterMarker>{{10, "Setup"}, {20, "Export"}};
    const RemapCurve remap(plan.timeRemap, 0.35);
    const struct {
        double t;
        const char* chip;
        const char* caption;
        const char* chapter;
    } cases[] = {
        {0.5, nullptr, nullptr, nullptr},   {1, "⌘C", "first", nullptr},
        {2.5, "⌘V", "second", nullptr},     {4, "⌘V", "second", nullptr},
        {4.01, nullptr, nullptr, nullptr},  {9.99, nullptr, nullptr, nullptr},
        {10, nullptr, nullptr, "Setup"},    {12.8, nullptr, nullptr, "Setup"},
        {12.81, nullptr, nullptr, nullptr}, {21, nullptr, nullptr, "Export"},
    };
    const auto text = [](const std::optional<FrameCompositor::Label>& l) {
        EXPECT_TRUE(!l || l->alpha == 1.0);
        return l ? l->text : std::string("-");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const PreviewFrameValues v = previewFrameValues(plan, remap, c.t);
        EXPECT_EQ(text(v.overlays.keystroke), c.chip ? c.chip : "-");
        EXPECT_EQ(text(v.overlays.caption), c.caption ? c.caption : "-");
        EXPECT_EQ(text(v.overlays.chapter), c.chapter ? c.chapter : "-");
    }
}

TEST(PreviewFrameValues, WebcamTimeIsTheSourceTimeLessItsOffsetNeverBelowZero) {
    EditPlan plan = straightPlan();
    EXPECT_FALSE(previewFrameValues(plan, RemapCurve(plan.timeRemap, 0.35), 2).webcamTime);
    plan.webcam = WebcamPlan();
    plan.webcam->offset = 0.5;
    const RemapCurve remap(plan.timeRemap, 0.35);
    EXPECT_EQ(previewFrameValues(plan, remap, 0.3).webcamTime, 0.0);
    EXPECT_NEAR(*previewFrameValues(plan, remap, 2).webcamTime, 1.5, 1e-12);
}

// The output time is mapped to source time through the plan's remap: a trimmed start shifts it.
TEST(PreviewFrameValues, SourceTimeFollowsTheRemap) {
    EditPlan plan = straightPlan();
    plan.timeRemap = {{5, 30, 1}};
    const PreviewFrameValues v = previewFrameValues(plan, RemapCurve(plan.timeRemap, 0.35), 2);
    EXPECT_DOUBLE_EQ(v.sourceTime, 7);
}

// Whatever order the playheads come in, the camera is bit for bit the plain re-simulation from 0.
TEST(PreviewCamera, EqualsThePlainReSimulationAtAnyPlayhead) {
    const std::vector<CameraKeyframe> keys = {
        {0, {640, 360}, 1},    {2.0, {300, 200}, 1.6},   {4.5, {900, 500}, 1.9},
        {7.0, {640, 360}, 1},  {33.3, {100, 600}, 1.35}, {34.0, {1200, 100}, 1.6},
        {70.0, {640, 360}, 1},
    };
    PreviewCamera camera(keys, 1280, 720);
    const double playheads[] = {0.01,     5.0,   2.5, 0,  31.7, 31.7 + 1.0 / 30, 10, 100, 33.35,
                                1.0 / 60, 60.02, 0.5, -1, 33.4, 33.4 + 1.0 / 30};
    for (double t : playheads) {
        SCOPED_TRACE(t);
        EXPECT_EQ(camera.at(t), PreviewCamera::simulate(keys, 1280, 720, t));
    }
    // Below one step only the step at 0 happens.
    CameraRig rig(keys, 1280, 720);
    EXPECT_EQ(PreviewCamera(keys, 1280, 720).at(0.01), rig.step(0, 1.0 / 60));
}

TEST(PreviewCamera, WithoutKeyframesTheCentreOfTheRecordingAtZoomOne) {
    PreviewCamera camera({}, 800, 600);
    EXPECT_EQ(camera.at(3), (CameraRig::State{{400, 300}, 1}));
}

}  // namespace
}  // namespace mirvo::app
