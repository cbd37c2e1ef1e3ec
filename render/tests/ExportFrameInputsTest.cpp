#include "render/ExportFrameInputs.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cstring>

#include "render/CameraRig.h"

namespace {

using namespace mirvo;

EditPlan planOver(double seconds) {
    EditPlan plan;
    plan.output = {1920, 1080, 60};
    plan.timeRemap = {{0, seconds, 1}};
    return plan;
}

TEST(ExportFrameInputs, PointerInterpolation) {
    const std::vector<CursorSample> samples{{0, {0, 0}, "arrow"}, {1, {100, 50}, "iBeam"}};
    struct Case {
        double t;
        Vec2 pos;
        const char* style;
    };
    for (const Case& c : {Case{0.25, {25, 12.5}, "arrow"}, Case{-1, {0, 0}, "arrow"},
                          Case{1, {100, 50}, "iBeam"}, Case{2, {100, 50}, "iBeam"}}) {
        const auto at = ExportFrameInputs::interpolate(samples, c.t);
        ASSERT_TRUE(at) << c.t;
        EXPECT_EQ(at->first, c.pos) << c.t;
        EXPECT_EQ(at->second, c.style) << c.t;
    }
    EXPECT_EQ(ExportFrameInputs::interpolate({{3, {7, 8}, "arrow"}}, 99)->first, (Vec2{7, 8}));
    EXPECT_FALSE(ExportFrameInputs::interpolate({}, 0));
}

TEST(ExportFrameInputs, FallsBackToTheRecordedPointerAndClicks) {
    const std::vector<InputEvent> events{{0.5, EventKind::move, {10, 10}},
                                         {1.0, EventKind::click, {20, 20}, 0},
                                         {1.5, EventKind::move, {30, 30}},
                                         {6.0, EventKind::click, {40, 40}, 0}};
    EditPlan plan = planOver(10);
    plan.timeRemap = {{0, 5, 1}, {7, 10, 1}};  // the click at 6 s is cut away
    const RemapCurve remap(plan.timeRemap, 0.35);
    const ExportFrameInputs inputs(plan, events, remap);
    ASSERT_EQ(inputs.pointerSamples().size(), 2u);
    EXPECT_EQ(inputs.pointerSamples()[1], (CursorSample{1.5, {30, 30}, "arrow"}));
    EXPECT_EQ(inputs.clickPulse(remap.outputTime(1.0)), 1);
    EXPECT_EQ(inputs.clickPulse(remap.outputTime(6.0)), 0);  // in the cut: no pulse, no ripple
    EXPECT_EQ(inputs.ripples(remap.outputTime(1.0)).size(), 1u);
}

TEST(ExportFrameInputs, PulseAndRipples) {
    EditPlan plan = planOver(10);
    plan.clicks = {{2, {50, 60}}};
    const RemapCurve remap(plan.timeRemap, 0.35);
    const ExportFrameInputs inputs(plan, {}, remap);
    struct Case {
        double t, pulse;
        std::optional<double> progress;
    };
    const Case cases[] = {
        {2, 1, 0.0},     {2.075, 0.5, 0.075 / 0.45}, {1.925, 0.5, std::nullopt}, {2.15, 0, 1 / 3.0},
        {2.225, 0, 0.5}, {2.45, 0, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(inputs.clickPulse(c.t), c.pulse, 1e-9);
        const auto ripples = inputs.ripples(c.t);
        ASSERT_EQ(ripples.size(), c.progress ? 1u : 0u);
        if (c.progress) {
            EXPECT_NEAR(ripples[0].progress, *c.progress, 1e-9);
            EXPECT_EQ(ripples[0].pos, (Vec2{50, 60}));
        }
    }
}

TEST(ExportFrameInputs, PointerHidesWhenIdle) {
    EditPlan plan = planOver(20);
    // Moving (more than 3 px a frame) until 4 s, still until 10 s, then moving again.
    plan.cursor = {{0, {0, 0}, "arrow"},
                   {4, {1600, 0}, "arrow"},
                   {10, {1600, 0}, "arrow"},
                   {10.5, {1900, 0}, "arrow"}};
    const RemapCurve remap(plan.timeRemap, 0.35);
    ExportFrameInputs inputs(plan, {}, remap);
    struct Expect {
        double t, alpha;
    };
    const std::vector<Expect> checks{{5.5, 1}, {5.7, 0.5}, {5.9, 0}, {9.0, 0}, {10.2, 1}};
    std::size_t next = 0;
    for (int frame = 0; frame <= 60 * 11; ++frame) {
        const double t = frame / 60.0;
        const auto cursor = inputs.cursor(t, t);
        ASSERT_TRUE(cursor);
        if (next < checks.size() && std::abs(t - checks[next].t) < 1e-9) {
            EXPECT_NEAR(cursor->alpha, checks[next].alpha, 0.03) << t;
            ++next;
        }
    }
    EXPECT_EQ(next, checks.size());

    plan.style.cursorAutoHide = false;
    ExportFrameInputs always(plan, {}, remap);
    EXPECT_EQ(always.cursor(9, 9)->alpha, 1);
}

TEST(ExportFrameInputs, LabelFades) {
    EditPlan plan = planOver(20);
    plan.keystrokes = std::vector<KeystrokeChip>{{2.0, 3.0, "Ctrl+S"}};
    plan.chapters = std::vector<ChapterMarker>{{5.0, "Setup"}};
    plan.captions = std::vector<CaptionChip>{{10, 12, "first"}, {11, 13, "second"}};
    const ExportFrameInputs inputs(plan, {}, RemapCurve(plan.timeRemap, 0.35));
    struct Case {
        double t;
        std::optional<double> alpha;
    };
    const Case chip[] = {{1.84, std::nullopt}, {1.85, 0}, {1.925, 0.5},        {2.0, 1}, {3.0, 1},
                         {3.1, 0.5},           {3.2, 0},  {3.21, std::nullopt}};
    for (const Case& c : chip) {
        const auto label = inputs.keystroke(c.t);
        ASSERT_EQ(label.has_value(), c.alpha.has_value()) << c.t;
        if (label) {
            EXPECT_NEAR(label->alpha, *c.alpha, 1e-6) << c.t;
            EXPECT_EQ(label->text, "Ctrl+S");
        }
    }
    const Case chapter[] = {{5.0, 0},   {5.125, 0.5}, {5.25, 1},           {7.4, 1},
                            {7.6, 0.5}, {7.8, 0},     {7.81, std::nullopt}};
    for (const Case& c : chapter) {
        const auto label = inputs.chapter(c.t);
        ASSERT_EQ(label.has_value(), c.alpha.has_value()) << c.t;
        if (label) {
            EXPECT_NEAR(label->alpha, *c.alpha, 1e-6) << c.t;
        }
    }
    // Of two captions in their windows, the later in the list shows.
    EXPECT_EQ(inputs.caption(11.5)->text, "second");
    EXPECT_EQ(inputs.caption(10.5)->text, "first");
    EXPECT_NEAR(inputs.caption(9.94)->alpha, 0.5, 1e-6);
}

TEST(ExportFrameInputs, MotionOnlyBetweenNeighbouringFrames) {
    EditPlan plan = planOver(20);
    ExportFrameInputs inputs(plan, {}, RemapCurve(plan.timeRemap, 0.35));
    const FrameCompositor::Card first{{100, 50}, 0.5, 960, 540};
    EXPECT_FALSE(inputs.motion(1.0, first, {500, 300}));  // the first content frame
    inputs.frameWritten(1.0, first);
    const FrameCompositor::Card second{{90, 50}, 0.6, 1152, 648};
    const auto m = inputs.motion(1.0 + 1 / 60.0, second, {500, 300});
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->dx, (90 + 500 * 0.6) - (100 + 500 * 0.5), 1e-9);
    EXPECT_NEAR(m->dy, (50 + 300 * 0.6) - (50 + 300 * 0.5), 1e-9);
    EXPECT_NEAR(m->zoomPx, (0.1 / 0.6) * 360, 1e-9);
    inputs.frameWritten(1.0 + 1 / 60.0, second);
    EXPECT_FALSE(inputs.motion(1.6, second, {500, 300}));  // a jump of half a second or more
}

// A zoom in and back out over a still picture, composed as an export does it: the rig stepped
// every frame, motion blur fed from the camera's steps, a pointer standing still, the frames
// shared out between two compositors. Once the camera rests, every frame is the same to the byte,
// which the encoder then codes for almost nothing.
TEST(ExportFrameInputs, StillPictureUnderARestingCameraGivesIdenticalFrames) {
    EditPlan plan = planOver(12);
    plan.output = {640, 360, 60};
    plan.style.motionBlur = true;
    plan.style.cursorAutoHide = false;
    plan.cursor = {{0, {300, 200}, "arrow"}};
    plan.camera = {{0, {480, 270}, 1}, {0.5, {300, 200}, 1.9}, {5.5, {480, 270}, 1}};
    QImage picture(960, 540, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(246, 247, 250));
    {
        QPainter p(&picture);
        p.setPen(QColor(40, 44, 52));
        for (int line = 0; line < 30; ++line)
            p.drawText(10, 14 + line * 17,
                       QStringLiteral("for (int i = 0; i < n; ++i) sum += a[i];"));
    }
    ExportFrameInputs inputs(plan, {}, RemapCurve(plan.timeRemap, 0.35));
    FrameCompositor compositors[2] = {{plan.output, plan.style, picture.size()},
                                      {plan.output, plan.style, picture.size()}};
    CameraRig rig(plan.camera, picture.width(), picture.height());
    constexpr double dt = 1 / 60.0;
    QImage previous;
    CameraRig::State previousCamera;
    int identicalAtRest = 0;
    for (int i = 0; i < 12 * 60; ++i) {
        const double t = i * dt;
        const CameraRig::State camera = rig.step(t, dt);
        const FrameCompositor::Card card = compositors[0].card(camera);
        FrameCompositor::Overlays overlays;
        overlays.cursor = inputs.cursor(t, t);
        const auto motion = inputs.motion(t, card, camera.center);
        const QImage frame = compositors[i % 2].compose(picture, camera, overlays, motion);
        inputs.frameWritten(t, card);
        const bool rests = i > 0 && camera == previousCamera;
        if (rests) {
            ASSERT_EQ(frame.sizeInBytes(), previous.sizeInBytes());
            ASSERT_EQ(std::memcmp(frame.constBits(), previous.constBits(),
                                  static_cast<std::size_t>(frame.sizeInBytes())),
                      0)
                << "frame " << i;
            ++identicalAtRest;
        }
        previous = frame.copy();
        previousCamera = camera;
    }
    // At rest before each move, through the end of the zoomed hold and the last seconds.
    EXPECT_GT(identicalAtRest, 3 * 60);
    EXPECT_EQ(previousCamera, (CameraRig::State{{480, 270}, 1}));
}

}  // namespace
