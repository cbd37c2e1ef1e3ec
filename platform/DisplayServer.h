#pragma once
// What the window server knows about its displays, windows and pointer (the real backend asks the
// X server; tests use a fake with chosen answers). Knows nothing of Mirvo's records: positions and
// sizes are root-window pixels, ids the server's own.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "InputListener.h"

namespace mirvo::platform {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

struct DisplayInfo {
    std::uint32_t id = 0;  // the RandR output id
    PixelRect bounds;      // where the display sits in the root window
    bool primary = false;  // the main display (at most one)
    bool operator==(const DisplayInfo&) const = default;
};

struct WindowInfo {
    std::uint32_t id = 0;  // the client window (not the window manager's frame)
    std::string title;
    std::string appName;  // the owning application's name; empty when unknown
    PixelRect bounds;     // the client area in the root window
    bool operator==(const WindowInfo&) const = default;
};

// The window ids one X client makes (its connection's resource ids): every window of an
// application, its tray icon and popups included, wherever the window sits in the tree. An empty
// range holds none.
struct WindowIdRange {
    std::uint32_t base = 0, mask = 0;
    bool contains(std::uint32_t window) const { return mask != 0 && (window & ~mask) == base; }
    bool operator==(const WindowIdRange&) const = default;
};

class DisplayServer {
  public:
    virtual ~DisplayServer() = default;

    // The connected displays, in the server's order.
    virtual std::vector<DisplayInfo> displays() = 0;
    // The applications' windows that are on screen, bottom to top.
    virtual std::vector<WindowInfo> windows() = 0;
    // One window's client area now; absent when it is gone or not on screen.
    virtual std::optional<PixelRect> windowBounds(std::uint32_t window) = 0;
    // The name of the application owning the active window; absent when there is none.
    virtual std::optional<std::string> activeApplicationName() = 0;
    // The pointer's position now; absent when it cannot be read.
    virtual std::optional<PointerPosition> pointerPosition() = 0;
    // The windows under a root-window point now, from the root's child down to the deepest;
    // empty when none can be read (a server without a window tree answers none).
    virtual std::vector<std::uint32_t> windowsAt(int x, int y) {
        (void)x;
        (void)y;
        return {};
    }
};

}  // namespace mirvo::platform
