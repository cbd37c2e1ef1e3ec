#pragma once
// Private to platform/x11: opening the connection that DISPLAY names, and the small questions
// every X11 backend asks of it first.
#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DisplayServer.h"

namespace mirvo::platform::x11 {

struct XcbDisconnect {
    void operator()(xcb_connection_t* c) const noexcept { xcb_disconnect(c); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

// DISPLAY's value, or a note that it is not set, for error messages.
std::string displayName();

// Connects to the display DISPLAY names and sets `screenNumber` to its default screen. Throws
// std::runtime_error ("cannot open the X display …") when no server answers.
XcbConnection connectToDisplay(int& screenNumber);

// The screen of that number (the first when there are fewer).
const xcb_screen_t* screenOf(xcb_connection_t* c, int screenNumber);

bool extensionPresent(xcb_connection_t* c, xcb_extension_t* extension);

// The number of Damage's first event when the server offers Damage 1.1 (asked once per
// connection before any damage object is made); absent otherwise.
std::optional<std::uint8_t> damageFirstEvent(xcb_connection_t* c);

// The atoms of `names`, asked in one round trip; XCB_ATOM_NONE for any the server refused.
std::vector<xcb_atom_t> internAtoms(xcb_connection_t* c, const std::vector<const char*>& names);

// A window id as the X tools print it ("0x1a00003").
std::string hexId(std::uint32_t id);

// The class part of WM_CLASS ("instance\0Class\0"), which names the application; empty when the
// property holds none.
std::string wmClassName(const std::string& wmClass);

// The questions about where a window's client area lies in the root window, sent at once so that
// many windows' answers cost one round trip.
struct PlaceQuestions {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
};
PlaceQuestions askWindowPlace(xcb_connection_t* c, xcb_window_t window, xcb_window_t root);

struct WindowPlace {
    PixelRect bounds;       // the client area in the root window
    bool viewable = false;  // it and every window holding it are mapped
};
// The answers to those questions; absent when the window has gone.
std::optional<WindowPlace> windowPlace(xcb_connection_t* c, const PlaceQuestions& questions);

// Throws std::runtime_error unless the server offers Composite 0.4 or later (window pixmaps).
void requireComposite(xcb_connection_t* c);

struct WindowPixmap {
    xcb_pixmap_t pixmap = 0;  // freed by the caller
    int width = 0, height = 0;
    std::uint8_t depth = 0;
};

// Names the backing pixmap of a window that is redirected (and viewable); absent when the server
// refuses, as it does for a window that has gone or is not on screen.
std::optional<WindowPixmap> nameWindowPixmap(xcb_connection_t* c, xcb_window_t window);

}  // namespace mirvo::platform::x11
