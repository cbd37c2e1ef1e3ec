#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/model/recording/StopPanelPlacement.h"

namespace mirvo::app {
namespace {

using capture::CaptureTarget;
namespace placement = StopPanelPlacement;

// The two-output desktop of a dummy X server: the primary below a smaller second screen.
const QRect kPrimary{0, 1024, 1920, 1080};
const QRect kUpper{300, 0, 1280, 1024};
const QRect kAlone{0, 0, 1920, 1080};

TEST(StopPanelPlacement, PanelsOnADisplay) {
    EXPECT_EQ(placement::countdownFrame(kAlone), QRect(850, 415, 220, 250));
    EXPECT_EQ(placement::countdownFrame(kUpper), QRect(830, 387, 220, 250));
    EXPECT_EQ(placement::stopFrame(kAlone), QRect(830, 944, 260, 56));
    EXPECT_EQ(placement::stopFrame(kPrimary), QRect(830, 1968, 260, 56));
}

TEST(StopPanelPlacement, StaysOffWhatIsRecorded) {
    struct Case {
        const char* name;
        CaptureTarget target;
        QRect targetScreen;
        std::vector<QRect> screens;
        bool otherStops;
        std::optional<QRect> expected;
    };
    const Case cases[] = {
        {"one display recorded whole: the tray or the hot key stops it",
         CaptureTarget::display(),
         kAlone,
         {kAlone},
         true,
         std::nullopt},
        {"one display and no other way to stop: shown all the same",
         CaptureTarget::display(),
         kAlone,
         {kAlone},
         false,
         QRect(830, 944, 260, 56)},
        {"the display under the pointer: on the other one",
         CaptureTarget::display(),
         kPrimary,
         {kPrimary, kUpper},
         true,
         QRect(810, 888, 260, 56)},
        {"a chosen display: on the other one",
         CaptureTarget::screen(7),
         kUpper,
         {kPrimary, kUpper},
         true,
         QRect(830, 1968, 260, 56)},
        {"a window leaves the panel out by itself",
         CaptureTarget::window(5),
         kAlone,
         {kAlone},
         true,
         QRect(830, 944, 260, 56)},
        {"an area clear of the usual place",
         CaptureTarget::area(100, 100, 800, 600),
         kAlone,
         {kAlone},
         true,
         QRect(830, 944, 260, 56)},
        {"an area down to the bottom: above it",
         CaptureTarget::area(400, 300, 1120, 780),
         kAlone,
         {kAlone},
         true,
         QRect(830, 228, 260, 56)},
        {"an area as high as the display: beside it",
         CaptureTarget::area(700, 0, 520, 1080),
         kAlone,
         {kAlone},
         true,
         QRect(424, 944, 260, 56)},
        {"an area covering the display: on the other one",
         CaptureTarget::area(0, 1024, 1920, 1080),
         kPrimary,
         {kPrimary, kUpper},
         true,
         QRect(810, 888, 260, 56)},
        {"an area covering the only display",
         CaptureTarget::area(0, 0, 1920, 1080),
         kAlone,
         {kAlone},
         true,
         std::nullopt},
        {"an area covering the only display, no other way to stop",
         CaptureTarget::area(0, 0, 1920, 1080),
         kAlone,
         {kAlone},
         false,
         QRect(830, 944, 260, 56)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placement::stopPanelFrame(c.target, c.targetScreen, c.screens, c.otherStops),
                  c.expected);
    }
}

}  // namespace
}  // namespace mirvo::app
