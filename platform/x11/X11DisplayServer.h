#pragma once
// The window server's displays, windows and pointer, asked of the X server on a connection of
// this object's own. Every call is thread-safe (one lock around the connection) and answers from
// the server's state at that moment; windows that vanish meanwhile are left out, never an error.
#include <memory>

#include "platform/DisplayServer.h"

namespace mirvo::platform {

// Connects to the X display named by DISPLAY. Throws std::runtime_error ("cannot open the X display
// …") when there is none.
//
// Display ids are RandR output ids (a monitor's first output). A monitor without outputs (one set
// up with `xrandr --setmonitor … none`) is known by the atom of its name; a server without
// RandR 1.5 shows its root window as one display whose id is the root window's id. When no monitor
// is marked primary (Xvfb marks none), the primary output's monitor is the main display, else the
// one at the origin, else the first.
std::unique_ptr<DisplayServer> connectX11DisplayServer();

// The ids of the windows made on `connection` (an xcb_connection_t*, such as the toolkit's own);
// empty for null or a broken connection.
WindowIdRange windowIdRangeOf(void* connection);

}  // namespace mirvo::platform
