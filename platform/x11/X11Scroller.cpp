#include "platform/x11/X11Scroller.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/x11/XcbConnection.h"
#include "platform/x11/XcbReply.h"

namespace mirvo::platform {

using x11::replyOf;

namespace {

// The X wheel's "down" button: content moves towards its end.
constexpr std::uint8_t kWheelDown = 5;

}  // namespace

struct X11Scroller::State {
    x11::XcbConnection c;
    xcb_window_t root = 0;
};

X11Scroller::X11Scroller() = default;
X11Scroller::~X11Scroller() = default;

X11Scroller::State* X11Scroller::connection() {
    if (m || m_tried) return m.get();
    m_tried = true;
    try {
        int screenNumber = 0;
        x11::XcbConnection c = x11::connectToDisplay(screenNumber);
        if (!x11::extensionPresent(c.get(), &xcb_test_id)) return nullptr;
        const xcb_window_t root = x11::screenOf(c.get(), screenNumber)->root;
        m = std::make_unique<State>(State{std::move(c), root});
    } catch (const std::runtime_error&) {
        // No display: nothing to scroll, as the interface promises.
    }
    return m.get();
}

std::optional<QPoint> X11Scroller::pointer() {
    State* s = connection();
    if (!s) return std::nullopt;
    auto reply = replyOf<xcb_query_pointer_reply_t>(
        s->c.get(), xcb_query_pointer(s->c.get(), s->root), xcb_query_pointer_reply);
    if (!reply) return std::nullopt;
    return QPoint(reply->root_x, reply->root_y);
}

void X11Scroller::scrollDown(QPoint anchor, int clicks) {
    State* s = connection();
    if (!s) return;
    xcb_connection_t* c = s->c.get();
    // Detail 0 is an absolute motion, to a point of the given root window.
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, s->root,
                        std::int16_t(anchor.x()), std::int16_t(anchor.y()), 0);
    for (int i = 0; i < clicks; ++i) {
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, kWheelDown, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, kWheelDown, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    // A round trip, so that the server has queued the events for the window before the settle
    // wait starts counting.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void X11Scroller::movePointer(QPoint position) {
    State* s = connection();
    if (!s) return;
    xcb_connection_t* c = s->c.get();
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, s->root,
                        std::int16_t(position.x()), std::int16_t(position.y()), 0);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace mirvo::platform
