#pragma once
// For X11 tests that click a window of ours with the real pointer at the place the toolkit gives:
// Qt learns where a window shows from the window manager's (or a tray's) notices a moment after
// the window maps, and before then a click at mapToGlobal() lands beside it.
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "platform/DisplayServer.h"

namespace mirvo::app::testing {

// Whether the server shows `window` at `at` (the test screens have a pixel ratio of 1).
inline bool shownAt(std::uint32_t window, const QRect& at, platform::DisplayServer& server) {
    const std::optional<platform::PixelRect> shown = server.windowBounds(window);
    return shown && *shown == platform::PixelRect{at.x(), at.y(), at.width(), at.height()};
}

// Whether the top-level `window` shows where Qt thinks it does.
inline bool placeKnown(QWidget& window, platform::DisplayServer& server) {
    return shownAt(std::uint32_t(window.winId()), window.geometry(), server);
}

}  // namespace mirvo::app::testing
