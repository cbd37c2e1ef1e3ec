#pragma once
// Which display a capture target lies on, for placing the countdown and the stop panel there. The
// model's screens are the display server's displays (RandR monitors, ids as capture uses them).
// Each call asks the server afresh.
#include <QSize>
#include <optional>

#include "capture/CaptureSession.h"
#include "platform/DisplayServer.h"

namespace mirvo::app {

// The first display, in the server's order, whose bounds hold the pointer; else the main display
// (between displays, or when the pointer cannot be read); else the first. Absent only when the
// server has no display.
std::optional<platform::DisplayInfo> screenUnderCursor(platform::DisplayServer& server);

// A screen target's own display; an area's the display holding its centre (the main display when
// none does); a window and the display under the pointer: screenUnderCursor. A display that is
// gone gives screenUnderCursor too.
std::optional<platform::DisplayInfo> screenFor(const capture::CaptureTarget& target,
                                               platform::DisplayServer& server);

// The pixels a take of `target` records if it starts now (capture::recordedGeometry); absent when
// the server has no display, or the window is gone.
std::optional<QSize> recordedSize(const capture::CaptureTarget& target,
                                  platform::DisplayServer& server);

}  // namespace mirvo::app
