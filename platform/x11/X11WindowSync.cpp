#include "platform/x11/X11WindowSync.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/x11/XcbConnection.h"
#include "platform/x11/XcbReply.h"

namespace mirvo::platform {

namespace {

using x11::replyOf;
using x11::XcbReply;

xcb_connection_t* usable(void* connection) {
    auto* c = static_cast<xcb_connection_t*>(connection);
    return c && !xcb_connection_has_error(c) ? c : nullptr;
}

// The child of the root that holds `window`: the window manager's frame when it has one, else the
// window itself. Zero when the window is gone.
xcb_window_t topLevelOf(xcb_connection_t* c, xcb_window_t window) {
    for (int depth = 0; depth < 16; ++depth) {
        const auto tree =
            replyOf<xcb_query_tree_reply_t>(c, xcb_query_tree(c, window), xcb_query_tree_reply);
        if (!tree) return 0;
        if (tree->parent == tree->root || tree->parent == XCB_NONE) return window;
        window = tree->parent;
    }
    return window;
}

bool mapped(xcb_connection_t* c, xcb_window_t window) {
    const auto attributes = replyOf<xcb_get_window_attributes_reply_t>(
        c, xcb_get_window_attributes(c, window), xcb_get_window_attributes_reply);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool anyShown(xcb_connection_t* c, const std::vector<std::uint32_t>& windows) {
    for (const std::uint32_t window : windows) {
        const xcb_window_t top = topLevelOf(c, window);
        if (top != 0 && mapped(c, top)) return true;
    }
    return false;
}

}  // namespace

void syncServer(void* connection) {
    xcb_connection_t* c = usable(connection);
    if (!c) return;
    // Any request with a reply is answered only after every request before it was handled.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

bool compositorRunning(void* connection) {
    xcb_connection_t* c = usable(connection);
    if (!c) return false;
    const int screens = xcb_setup_roots_length(xcb_get_setup(c));
    for (int n = 0; n < screens; ++n) {
        const std::string name = "_NET_WM_CM_S" + std::to_string(n);
        const auto atom = replyOf<xcb_intern_atom_reply_t>(
            c, xcb_intern_atom(c, 1, std::uint16_t(name.size()), name.c_str()),
            xcb_intern_atom_reply);
        if (!atom || atom->atom == XCB_NONE) continue;
        const auto owner = replyOf<xcb_get_selection_owner_reply_t>(
            c, xcb_get_selection_owner(c, atom->atom), xcb_get_selection_owner_reply);
        if (owner && owner->owner != XCB_NONE) return true;
    }
    return false;
}

bool windowViewable(void* connection, std::uint32_t window) {
    xcb_connection_t* c = usable(connection);
    return c && mapped(c, window);
}

bool waitUntilHidden(void* connection, const std::vector<std::uint32_t>& windows, int timeoutMs) {
    xcb_connection_t* c = usable(connection);
    if (!c) return true;
    xcb_flush(c);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Each query is itself a round trip, so the first one already follows the unmap requests.
    while (anyShown(c, windows)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::vector<std::uint32_t> clientStacking(void* connection) {
    xcb_connection_t* c = usable(connection);
    if (!c) return {};
    static constexpr char kName[] = "_NET_CLIENT_LIST_STACKING";
    const auto atom = replyOf<xcb_intern_atom_reply_t>(
        c, xcb_intern_atom(c, 1, std::uint16_t(sizeof kName - 1), kName), xcb_intern_atom_reply);
    if (!atom) return {};
    std::vector<std::uint32_t> stacking;
    for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(c)); roots.rem;
         xcb_screen_next(&roots))
        for (const xcb_window_t window : x11::windowList(c, roots.data->root, atom->atom))
            stacking.push_back(window);
    return stacking;
}

void skipTaskbar(void* connection, std::uint32_t window) {
    auto* c = static_cast<xcb_connection_t*>(connection);
    if (!c || xcb_connection_has_error(c) || !window) return;
    const std::vector<xcb_atom_t> atoms = x11::internAtoms(
        c, {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    if (atoms[0] == XCB_ATOM_NONE || atoms[1] == XCB_ATOM_NONE || atoms[2] == XCB_ATOM_NONE) return;
    // A window manager drops the property when the window is withdrawn, and keeps it otherwise:
    // add only what is missing, so that showing again does not pile up copies.
    const auto reply = replyOf<xcb_get_property_reply_t>(
        c, xcb_get_property(c, 0, window, atoms[0], XCB_ATOM_ATOM, 0, 64), xcb_get_property_reply);
    std::vector<xcb_atom_t> missing = {atoms[1], atoms[2]};
    if (reply && reply->format == 32) {
        const auto* held = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        std::erase_if(missing, [&](xcb_atom_t a) {
            return std::find(held, held + count, a) != held + count;
        });
    }
    if (missing.empty()) return;
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, atoms[0], XCB_ATOM_ATOM, 32,
                        std::uint32_t(missing.size()), missing.data());
    xcb_flush(c);
}

}  // namespace mirvo::platform
