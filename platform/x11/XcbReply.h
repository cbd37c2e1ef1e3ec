#pragma once
// Private to platform/x11 (only its .cpp files include it): the one owner of the replies and
// errors that xcb hands out with malloc, and the property reads built on them.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace mirvo::platform::x11 {

struct XcbFree {
    void operator()(void* p) const noexcept { std::free(p); }
};

template <class T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// Asks for a reply and keeps any error to itself, so that a request about a window that has gone
// neither prints nor reaches an event loop: the caller just sees no reply.
template <class T, class Cookie, class ReplyFn>
XcbReply<T> replyOf(xcb_connection_t* c, Cookie cookie, ReplyFn fn) {
    xcb_generic_error_t* error = nullptr;
    XcbReply<T> reply(fn(c, cookie, &error));
    std::free(error);
    return reply;
}

// Up to 16 KiB of a property, of `type` (XCB_ATOM_ANY for any).
inline xcb_get_property_cookie_t requestProperty(xcb_connection_t* c, xcb_window_t window,
                                                 xcb_atom_t property, xcb_atom_t type) {
    return xcb_get_property(c, 0, window, property, type, 0, 4096);
}

// The property's bytes (empty when it is missing or of another type).
inline std::string propertyBytes(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    auto reply = replyOf<xcb_get_property_reply_t>(c, cookie, xcb_get_property_reply);
    if (!reply || reply->type == XCB_ATOM_NONE) return {};
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(data, data + xcb_get_property_value_length(reply.get()));
}

// A property holding window ids, such as the window manager's client lists; empty when it is
// missing or `property` is none.
inline std::vector<xcb_window_t> windowList(xcb_connection_t* c, xcb_window_t window,
                                            xcb_atom_t property) {
    if (property == XCB_ATOM_NONE) return {};
    const std::string bytes =
        propertyBytes(c, requestProperty(c, window, property, XCB_ATOM_WINDOW));
    std::vector<xcb_window_t> ids(bytes.size() / sizeof(xcb_window_t));
    std::copy_n(bytes.data(), ids.size() * sizeof(xcb_window_t),
                reinterpret_cast<char*>(ids.data()));
    return ids;
}

}  // namespace mirvo::platform::x11
