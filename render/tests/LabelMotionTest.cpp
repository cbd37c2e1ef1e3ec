// How the keystroke chip and the caption above it behave from one frame to the next while the user
// types over narration: the chip of a typing run stays up while it grows, and the caption glides
// out of its way instead of jumping.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/EditPlan.h"
#include "core/RemapCurve.h"
#include "planner/EditPlanner.h"
#include "render/ExportFrameInputs.h"
#include "render/OverlayGeometry.h"

namespace {

using namespace mirvo;

constexpr double kFps = 60;

std::vector<InputEvent> keys(double start, const std::string& text, double gap = 0.1) {
    std::vector<InputEvent> events;
    for (std::size_t i = 0; i < text.size(); ++i) {
        InputEvent e{start + gap * double(i), EventKind::keyDown, {}};
        e.key = std::string(1, text[i]);
        events.push_back(e);
    }
    return events;
}

// The chips the planner makes for `events`, through a remap that plays 4 s to 5 s at double speed.
EditPlan planTyping(const std::vector<InputEvent>& events, double captionFrom, double captionTo) {
    EditPlan plan;
    plan.output = {1920, 1080, 60};
    plan.timeRemap = {{0, 4, 1}, {4, 5, 2}, {5, 20, 1}};
    const RemapCurve remap(plan.timeRemap, 0.35);
    plan.keystrokes = EditPlanner::keystrokeChips(events, remap);
    plan.captions = std::vector<CaptionChip>{{captionFrom, captionTo, "Now we name the project"}};
    return plan;
}

TEST(LabelMotion, ChipOfATypingRunStaysUpWhileItGrows) {
    struct Case {
        const char* name;
        std::vector<InputEvent> events;
    };
    const Case cases[] = {
        {"five keys 0.1 s apart", keys(1.0, "hello")},
        {"faster than the fade-in", keys(1.0, "hello", 0.04)},
        {"through a faster stretch", keys(3.8, "abcdefgh")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EditPlan plan = planTyping(c.events, 0, 0);
        const std::vector<KeystrokeChip>& chips = *plan.keystrokes;
        ASSERT_EQ(chips.size(), c.events.size());
        const ExportFrameInputs inputs(plan, {}, RemapCurve(plan.timeRemap, 0.35));
        const double from = chips.front().tOut - 0.15, fadeOut = chips.back().tOutEnd;
        double previous = 0;
        std::size_t labels = 0;
        std::string lastLabel;
        for (double t = from; t <= fadeOut; t += 1 / kFps / 4) {
            const auto chip = inputs.keystroke(t);
            ASSERT_TRUE(chip) << t;
            EXPECT_GE(chip->alpha, previous) << t;
            if (t >= chips.front().tOut) {
                EXPECT_EQ(chip->alpha, 1) << t;
            }
            previous = chip->alpha;
            if (chip->text != lastLabel) ++labels, lastLabel = chip->text;
        }
        // Every key's label shows in turn, each from its own key press on.
        EXPECT_EQ(labels, chips.size());
        for (std::size_t i = 0; i < chips.size(); ++i)
            EXPECT_EQ(inputs.keystroke(chips[i].tOut + 1e-9)->text, chips[i].label);
        EXPECT_EQ(inputs.keystroke(chips.front().tOut - 0.01)->text, chips.front().label);
        // Only the last chip fades out.
        EXPECT_NEAR(inputs.keystroke(fadeOut + 0.1)->alpha, 0.5, 1e-6);
        EXPECT_EQ(inputs.keystroke(fadeOut + 0.1)->text, chips.back().label);
        EXPECT_FALSE(inputs.keystroke(fadeOut + 0.21));
    }
}

TEST(LabelMotion, CaptionGlidesAsTheChipComesAndGoes) {
    // The caption's top edge on a 1080p canvas, frame by frame at 60 fps, while it is shown
    // throughout the chips' window. Fading in over 0.15 s, the chip lifts the caption its 7 % of
    // the height (75.6 pixels) in nine frames: 8.4 pixels a frame at most.
    const double outW = 1920, outH = 1080, maxStep = 8.5;
    const QSizeF captionSize(900, 62);
    struct Case {
        const char* name;
        std::vector<InputEvent> events;
    };
    std::vector<InputEvent> twoRuns = keys(1.0, "hello");
    for (const InputEvent& e : keys(2.05, "world")) twoRuns.push_back(e);  // 0.65 s pause
    std::vector<InputEvent> apart = keys(1.0, "hi");
    for (const InputEvent& e : keys(6.0, "there")) apart.push_back(e);
    const Case cases[] = {
        {"one key", keys(2.0, "s")},
        {"a typing run", keys(1.0, "hello world")},
        {"two runs with a short pause", twoRuns},
        {"two runs far apart, one in a faster stretch", apart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EditPlan plan = planTyping(c.events, 0, 30);
        const ExportFrameInputs inputs(plan, {}, RemapCurve(plan.timeRemap, 0.35));
        std::optional<double> previous;
        double lowest = 0, highest = outH, worst = 0;
        for (int frame = 0; frame < 12 * kFps; ++frame) {
            const double t = frame / kFps;
            ASSERT_TRUE(inputs.caption(t));
            const auto chip = inputs.keystroke(t);
            const double top =
                OverlayGeometry::caption(captionSize, outW, outH, chip ? chip->alpha : 0).y();
            if (previous) worst = std::max(worst, std::abs(top - *previous));
            previous = top;
            lowest = std::max(lowest, top);
            highest = std::min(highest, top);
        }
        EXPECT_LE(worst, maxStep);
        // It does rise all the way above the chip, and settles back.
        EXPECT_NEAR(lowest - highest, 0.07 * outH, 1e-6);
        EXPECT_NEAR(*previous, lowest, 1e-9);
    }
}

}  // namespace
