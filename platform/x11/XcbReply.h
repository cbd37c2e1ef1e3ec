#pragma once
// Private to platform/x11 (only its .cpp files include it): the one owner of the replies and
// errors that xcb hands out with malloc.
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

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

}  // namespace mirvo::platform::x11
