#pragma once
// Waiting for the X server (and the window manager) to have done what a toolkit asked of it, on
// the toolkit's own connection (an xcb_connection_t*, passed as void*): a window that was hidden
// is off the screen before the next grab of it. Blocking; call on the thread that owns the
// windows. A null or broken connection makes every call return at once.
#include <cstdint>
#include <vector>

namespace mirvo::platform {

// Sends what the connection has buffered and waits until the server has handled all of it.
void syncServer(void* connection);

// Whether a compositing manager runs (owns the _NET_WM_CM_S<n> selection) on any screen.
bool compositorRunning(void* connection);

// Whether `window` shows on screen: it and every window holding it (such as the window manager's
// frame) are mapped. False for a window that is gone.
bool windowViewable(void* connection, std::uint32_t window);

// Syncs, then waits up to `timeoutMs` until none of `windows` is viewable, nor the frame a window
// manager put around it: the manager unmaps its frame only after it sees the client go. Answers
// whether they all went in time.
bool waitUntilHidden(void* connection, const std::vector<std::uint32_t>& windows, int timeoutMs);

// The client windows the window manager manages, bottom to top (_NET_CLIENT_LIST_STACKING). Empty
// when no manager keeps that list.
std::vector<std::uint32_t> clientStacking(void* connection);

// Keeps `window` out of taskbars and pagers (a panel of our own is no task of the user's, and a
// taskbar entry would show in the footage). Call before the window is first shown: the toolkit
// adds its own states to these when it maps the window.
void skipTaskbar(void* connection, std::uint32_t window);

}  // namespace mirvo::platform
