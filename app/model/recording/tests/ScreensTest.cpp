#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/recording/Screens.h"
#include "app/model/tests/FakeDisplayServer.h"

namespace mirvo::app {
namespace {

// Two displays side by side with a gap between them; the second is the main one.
const platform::DisplayInfo kLeft{71, {0, 0, 1920, 1080}, false};
const platform::DisplayInfo kRight{72, {2000, 0, 1280, 800}, true};

TEST(Screens, ScreenOfACaptureTarget) {
    using capture::CaptureTarget;
    struct Case {
        const char* name;
        CaptureTarget target;
        std::optional<platform::PointerPosition> pointer;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"screen by id", CaptureTarget::screen(71), {{2500, 400}}, 71},
        {"screen that is gone: under the pointer", CaptureTarget::screen(99), {{100, 100}}, 71},
        {"area centred on the second display",
         CaptureTarget::area(1800, 100, 600, 300),
         {{10, 10}},
         72},
        {"area centred on the first display",
         CaptureTarget::area(1500, 100, 600, 300),
         {{2500, 10}},
         71},
        {"area centred on none: the main display",
         CaptureTarget::area(1900, 900, 100, 400),
         {{10, 10}},
         72},
        {"window: under the pointer", CaptureTarget::window(5), {{2100, 50}}, 72},
        {"display under the pointer", CaptureTarget::display(), {{300, 300}}, 71},
        {"pointer between displays: the main display", CaptureTarget::display(), {{1950, 10}}, 72},
        {"pointer unreadable: the main display", CaptureTarget::display(), std::nullopt, 72},
    };
    FakeDisplayServer server;
    server.screens = {kLeft, kRight};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.pointer = c.pointer;
        const std::optional<platform::DisplayInfo> screen = screenFor(c.target, server);
        ASSERT_TRUE(screen.has_value());
        EXPECT_EQ(screen->id, c.expected);
    }
}

TEST(Screens, RecordedSizeOfACaptureTarget) {
    using capture::CaptureTarget;
    struct Case {
        const char* name;
        CaptureTarget target;
        std::optional<QSize> expected;
    };
    const Case cases[] = {
        {"screen by id", CaptureTarget::screen(72), QSize(1280, 800)},
        {"display under the pointer", CaptureTarget::display(), QSize(1920, 1080)},
        {"area of odd size", CaptureTarget::area(1800.5, 100, 601.7, 301), QSize(600, 300)},
        {"window", CaptureTarget::window(5), QSize(640, 480)},
        {"window that is gone", CaptureTarget::window(6), std::nullopt},
    };
    FakeDisplayServer server;
    server.screens = {kLeft, kRight};
    server.pointer = platform::PointerPosition{300, 300};
    server.shownWindows = {{5, "Editor", "editor", {100, 100, 641, 481}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recordedSize(c.target, server), c.expected);
    }
    EXPECT_EQ(recordedSize(CaptureTarget::display(), *std::make_unique<FakeDisplayServer>()),
              std::nullopt);
}

TEST(Screens, UnderCursorWithoutAMainDisplayOrAnyDisplay) {
    FakeDisplayServer server;
    server.pointer = platform::PointerPosition{1950, 10};
    EXPECT_EQ(screenUnderCursor(server), std::nullopt);
    EXPECT_EQ(screenFor(capture::CaptureTarget::screen(71), server), std::nullopt);
    platform::DisplayInfo right = kRight;
    right.primary = false;
    server.screens = {kLeft, right};
    EXPECT_EQ(screenUnderCursor(server), kLeft) << "no main display: the first";
}

}  // namespace
}  // namespace mirvo::app
