// How the keystroke chip behaves from one frame to the next while the user types: the chip of a
// typing run stays up while it grows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/EditPlan.h"
#include "core/RemapCurve.h"
#include "planner/EditPlanner.h"
#include "render/ExportFrameInputs.h"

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

}  // namespace
