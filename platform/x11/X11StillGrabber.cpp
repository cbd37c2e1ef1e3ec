#include "platform/x11/X11StillGrabber.h"

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/x11/ShmSegment.h"
#include "platform/x11/X11WindowSync.h"
#include "platform/x11/XcbConnection.h"
#include "platform/x11/XcbReply.h"

namespace mirvo::platform {

using x11::replyOf;
using x11::XcbReply;

struct X11StillGrabber::State {
    x11::XcbConnection c;
    const xcb_screen_t* screen = nullptr;
    std::unique_ptr<x11::ShmSegment> shm;
    bool compositeChecked = false;
    std::optional<std::uint8_t> damageEvent;  // the first event of Damage, once asked for
    bool damageChecked = false;
};

namespace {

// Bits per pixel of the server's images of `depth` (0 when it has no such format).
int bitsPerPixel(xcb_connection_t* c, std::uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth) return it.data->bits_per_pixel;
    return 0;
}

// The grabber selects no events, so all that can wait in its queue are errors of the unchecked
// requests (a redirection of a window that went meanwhile): dropped, so that they do not pile up.
void dropQueued(xcb_connection_t* c) {
    while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
    }
}

// Grabs `width` × `height` of `drawable` at (x, y) into the segment, 32-bit pixels with rows
// packed; the depth of the picture, or 0 when the server refused.
std::uint8_t grabInto(xcb_connection_t* c, x11::ShmSegment& shm, xcb_drawable_t drawable, int x,
                      int y, int width, int height) {
    shm.reserve(std::size_t(width) * height * 4);
    auto reply = replyOf<xcb_shm_get_image_reply_t>(
        c,
        xcb_shm_get_image(c, drawable, std::int16_t(x), std::int16_t(y), std::uint16_t(width),
                          std::uint16_t(height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, shm.seg(), 0),
        xcb_shm_get_image_reply);
    if (!reply) return 0;
    if (bitsPerPixel(c, reply->depth) != 32)
        throw std::runtime_error("pictures of depth " + std::to_string(reply->depth) +
                                 " are not supported");
    // Depth 24 leaves the top byte undefined; RGB32 wants it opaque.
    if (reply->depth != 32) {
        auto* pixel = reinterpret_cast<std::uint32_t*>(shm.data());
        for (std::size_t i = 0, n = std::size_t(width) * height; i < n; ++i)
            pixel[i] |= 0xff000000u;
    }
    return reply->depth;
}

// How long a window's client gets to paint what a redirection exposed: the grab waits until it
// has drawn nothing for kPaintQuiet, and no longer than kPaintMost.
constexpr auto kPaintQuiet = std::chrono::milliseconds(60);
constexpr auto kPaintMost = std::chrono::milliseconds(600);

// Without a compositing manager a window keeps no picture of the parts that were covered or off
// the screen: redirected for the grab, those parts are exposed and hold nothing until its client
// has painted them. Waits, watching the window's damage, until the client has stopped painting.
void awaitRepaint(xcb_connection_t* c, xcb_window_t window, std::uint8_t damageEvent) {
    const xcb_damage_damage_t damage = xcb_generate_id(c);
    xcb_damage_create(c, damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    // A new damage object starts with the whole window damaged: only the client's drawing after
    // it counts as a paint.
    xcb_damage_subtract(c, damage, XCB_NONE, XCB_NONE);
    xcb_flush(c);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto lastPaint = start;
    while (Clock::now() - lastPaint < kPaintQuiet && Clock::now() - start < kPaintMost) {
        bool painted = false;
        while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)})
            if ((event->response_type & 0x7f) == damageEvent + XCB_DAMAGE_NOTIFY) painted = true;
        if (painted) {
            // Cleared, so that the next drawing is reported again.
            xcb_damage_subtract(c, damage, XCB_NONE, XCB_NONE);
            xcb_flush(c);
            lastPaint = Clock::now();
        }
        if (xcb_connection_has_error(c)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    xcb_damage_destroy(c, damage);
}

}  // namespace

X11StillGrabber::X11StillGrabber() : m(std::make_unique<State>()) {
    int screenNumber = 0;
    m->c = x11::connectToDisplay(screenNumber);
    m->screen = x11::screenOf(m->c.get(), screenNumber);
    x11::requireShm(m->c.get());
    m->shm = std::make_unique<x11::ShmSegment>(m->c.get());
}

X11StillGrabber::~X11StillGrabber() {
    // The segment is detached before its connection closes.
    if (m) m->shm.reset();
}
X11StillGrabber::X11StillGrabber(X11StillGrabber&&) noexcept = default;
X11StillGrabber& X11StillGrabber::operator=(X11StillGrabber&&) noexcept = default;

QImage X11StillGrabber::window(std::uint32_t id) {
    QImage copy;
    view(id, true, [&](const QImage& picture) { copy = picture.copy(); });
    return copy;
}

void X11StillGrabber::viewWindow(std::uint32_t id, const std::function<void(const QImage&)>& use) {
    view(id, false, use);
}

void X11StillGrabber::view(std::uint32_t id, bool settle,
                           const std::function<void(const QImage&)>& use) {
    xcb_connection_t* c = m->c.get();
    if (!m->compositeChecked) {
        x11::requireComposite(c);
        m->compositeChecked = true;
    }
    auto attributes = replyOf<xcb_get_window_attributes_reply_t>(
        c, xcb_get_window_attributes(c, id), xcb_get_window_attributes_reply);
    if (!attributes) throw std::runtime_error("window " + x11::hexId(id) + " does not exist");
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        throw std::runtime_error("window " + x11::hexId(id) + " is not on screen");

    // Redirected, the window has a picture of its own that holds the parts other windows cover.
    // The redirection lasts only for this grab: the window is left as it was found (a compositing
    // manager's own redirection is not touched by ours ending).
    xcb_composite_redirect_window(c, id, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    // A compositing manager keeps every window's picture whole, so there is nothing to wait for.
    if (settle && !compositorRunning(c)) {
        if (!m->damageChecked) {
            m->damageChecked = true;
            m->damageEvent = x11::damageFirstEvent(c);
        }
        if (m->damageEvent) awaitRepaint(c, id, *m->damageEvent);
    }
    const auto named = x11::nameWindowPixmap(c, id);
    std::uint8_t depth = 0;
    try {
        if (named) depth = grabInto(c, *m->shm, named->pixmap, 0, 0, named->width, named->height);
    } catch (...) {
        xcb_free_pixmap(c, named->pixmap);
        xcb_composite_unredirect_window(c, id, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        xcb_flush(c);
        throw;
    }
    if (named) xcb_free_pixmap(c, named->pixmap);
    xcb_composite_unredirect_window(c, id, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_flush(c);
    dropQueued(c);
    if (xcb_connection_has_error(c))
        throw std::runtime_error("the connection to the X server was lost");
    if (!depth) throw std::runtime_error("window " + x11::hexId(id) + " cannot be grabbed");

    const QImage view(m->shm->data(), named->width, named->height, named->width * 4,
                      depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    use(view);
}

QImage X11StillGrabber::rootArea(const PixelRect& area) {
    if (area.width <= 0 || area.height <= 0)
        throw std::runtime_error("the area " + std::to_string(area.width) + "x" +
                                 std::to_string(area.height) + " is empty");
    xcb_connection_t* c = m->c.get();
    QImage image(area.width, area.height, QImage::Format_RGB32);
    image.fill(Qt::black);
    // The root's size now: the connection's setup keeps the size it had when the grabber
    // connected, and screens come and go (or change their resolution) meanwhile.
    auto root = replyOf<xcb_get_geometry_reply_t>(c, xcb_get_geometry(c, m->screen->root),
                                                  xcb_get_geometry_reply);
    if (!root) throw std::runtime_error("the connection to the X server was lost");
    const int left = std::max(area.x, 0), top = std::max(area.y, 0);
    const int right = std::min(area.x + area.width, int(root->width));
    const int bottom = std::min(area.y + area.height, int(root->height));
    if (right <= left || bottom <= top) return image;

    const int width = right - left, height = bottom - top;
    if (!grabInto(c, *m->shm, m->screen->root, left, top, width, height)) {
        if (xcb_connection_has_error(c))
            throw std::runtime_error("the connection to the X server was lost");
        throw std::runtime_error("the X server refused to grab the screen");
    }
    const std::size_t stride = std::size_t(width) * 4;
    for (int row = 0; row < height; ++row)
        std::memcpy(image.scanLine(top - area.y + row) + std::size_t(left - area.x) * 4,
                    m->shm->data() + stride * row, stride);
    return image;
}

}  // namespace mirvo::platform
