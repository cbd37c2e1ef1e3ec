#pragma once
// Where the window manager put a test window's client area, once it is framed and shows: for the
// X11 tests that look at a window's pixels on the screen.
#include <gtest/gtest.h>

#include <optional>

#include "platform/DisplayServer.h"
#include "platform/tests/TestWindow.h"
#include "platform/x11/X11DisplayServer.h"

namespace mirvo::testing {

inline platform::PixelRect shownBounds(TestWindow& window) {
    EXPECT_TRUE(window.waitManaged());
    window.sync();
    auto server = platform::connectX11DisplayServer();
    std::optional<platform::PixelRect> bounds;
    EXPECT_TRUE(
        waitUntil([&] { return (bounds = server->windowBounds(window.id())).has_value(); }));
    return bounds.value_or(platform::PixelRect{});
}

}  // namespace mirvo::testing
