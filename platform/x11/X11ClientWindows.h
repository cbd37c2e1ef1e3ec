#pragma once
// The window manager's client windows with the EWMH properties that tell what kind of window each
// is and where it is shown, read in one pass. The display server's window list and the window
// picker both read them here. Plain records: what to make of them is the caller's choice.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/DisplayServer.h"

namespace mirvo::platform {

struct ClientWindow {
    std::uint32_t id = 0;
    std::string netWmName;                 // _NET_WM_NAME (UTF-8); empty when absent
    std::string wmName;                    // WM_NAME in UTF-8; empty when absent
    std::string wmClass;                   // the class part of WM_CLASS; empty when absent
    std::optional<std::uint32_t> pid;      // _NET_WM_PID
    std::vector<std::string> types;        // _NET_WM_WINDOW_TYPE atom names, most wanted first
    bool hidden = false;                   // _NET_WM_STATE holds _NET_WM_STATE_HIDDEN
    std::optional<std::uint32_t> desktop;  // _NET_WM_DESKTOP; 0xFFFFFFFF: on every desktop
    PixelRect bounds;                      // the client area in the root window
    bool viewable = false;                 // mapped and shown (not minimised, on this desktop)
    bool operator==(const ClientWindow&) const = default;
};

struct ClientWindows {
    std::vector<ClientWindow> windows;            // top first
    std::optional<std::uint32_t> currentDesktop;  // _NET_CURRENT_DESKTOP
    bool operator==(const ClientWindows&) const = default;
};

// Reads _NET_CLIENT_LIST_STACKING (else _NET_CLIENT_LIST) from the display DISPLAY names, on a
// connection of its own. Windows that go while they are read are left out. Throws
// std::runtime_error when no X server answers.
ClientWindows readClientWindows();
// The same on `connection` (an xcb_connection_t*, used by one thread at a time) for the screen of
// `root`.
ClientWindows readClientWindows(void* connection, std::uint32_t root);

}  // namespace mirvo::platform
