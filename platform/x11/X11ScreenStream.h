#pragma once
// The screen stream of an X11 session: MIT-SHM grabs of the root window (a display or an area) or
// of one window's own contents through Composite, on a thread and an X connection of the stream's
// own. Pictures are paced on CLOCK_MONOTONIC at absolute deadlines (a late grab skips to the next
// deadline, never a burst) and stamped with platform::hostTimeSeconds() when the grab request is
// sent: the server copies the picture as soon as it reads that request. After the first picture,
// a grab is skipped while XDamage reports no change in the source. Pictures are the shared-memory
// buffer itself (or a scaled copy), valid during the handler call only.
//
// start() throws std::runtime_error naming what failed: no X display, no MIT-SHM, no Composite for
// a window, a window that does not exist or is not on screen, an area outside the screen. A stream
// that ends on its own calls onStopped once: "the window was closed", or the X connection's loss.
// stop() may be called from a handler (it then returns without waiting); the stream must not be
// destroyed from one.
#include <memory>

#include "platform/ScreenStream.h"

namespace mirvo::platform {

std::unique_ptr<ScreenStream> makeX11ScreenStream();

}  // namespace mirvo::platform
