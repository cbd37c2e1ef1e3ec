#include "platform/x11/X11StillGrabber.h"

#include <xcb/composite.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/x11/XcbConnection.h"
#include "platform/x11/XcbReply.h"

namespace mirvo::platform {

using x11::replyOf;
using x11::XcbReply;

struct X11StillGrabber::State {
    x11::XcbConnection c;
    const xcb_screen_t* screen = nullptr;
    bool compositeChecked = false;
};

namespace {

// Bits per pixel of the server's images of `depth` (0 when it has no such format).
int bitsPerPixel(xcb_connection_t* c, std::uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth) return it.data->bits_per_pixel;
    return 0;
}

// Copies a ZPixmap reply of 32-bit pixels into `into` at (x, y). Depth 24 leaves the top byte
// undefined, so it is made opaque, as RGB32 expects.
void copyPixels(const xcb_get_image_reply_t& reply, int width, int height, bool opaque,
                QImage& into, int x, int y) {
    const auto* data = xcb_get_image_data(&reply);
    const std::size_t stride = std::size_t(width) * 4;  // 32-bit pixels need no scanline padding
    if (std::size_t(xcb_get_image_data_length(&reply)) < stride * height)
        throw std::runtime_error("the X server sent a short picture");
    for (int row = 0; row < height; ++row) {
        auto* line = reinterpret_cast<std::uint32_t*>(into.scanLine(y + row)) + x;
        std::memcpy(line, data + stride * row, stride);
        if (opaque)
            for (int i = 0; i < width; ++i) line[i] |= 0xff000000u;
    }
}

// The grabber selects no events, so all that can wait in its queue are errors of the unchecked
// requests (a redirection of a window that went meanwhile): dropped, so that they do not pile up.
void dropQueued(xcb_connection_t* c) {
    while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
    }
}

XcbReply<xcb_get_image_reply_t> getImage(xcb_connection_t* c, xcb_drawable_t drawable, int x, int y,
                                         int width, int height) {
    return replyOf<xcb_get_image_reply_t>(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, std::int16_t(x), std::int16_t(y),
                      std::uint16_t(width), std::uint16_t(height), ~0u),
        xcb_get_image_reply);
}

}  // namespace

X11StillGrabber::X11StillGrabber() : m(std::make_unique<State>()) {
    int screenNumber = 0;
    m->c = x11::connectToDisplay(screenNumber);
    m->screen = x11::screenOf(m->c.get(), screenNumber);
}

X11StillGrabber::~X11StillGrabber() = default;
X11StillGrabber::X11StillGrabber(X11StillGrabber&&) noexcept = default;
X11StillGrabber& X11StillGrabber::operator=(X11StillGrabber&&) noexcept = default;

QImage X11StillGrabber::window(std::uint32_t id) {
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
    const auto named = x11::nameWindowPixmap(c, id);
    XcbReply<xcb_get_image_reply_t> reply;
    if (named) {
        reply = getImage(c, named->pixmap, 0, 0, named->width, named->height);
        xcb_free_pixmap(c, named->pixmap);
    }
    xcb_composite_unredirect_window(c, id, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_flush(c);
    dropQueued(c);
    if (xcb_connection_has_error(c))
        throw std::runtime_error("the connection to the X server was lost");
    if (!named || !reply)
        throw std::runtime_error("window " + x11::hexId(id) + " cannot be grabbed");
    if (bitsPerPixel(c, named->depth) != 32)
        throw std::runtime_error("window " + x11::hexId(id) + " has an unsupported depth of " +
                                 std::to_string(named->depth) + " bits");

    const bool alpha = named->depth == 32;
    QImage image(named->width, named->height,
                 alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    copyPixels(*reply, named->width, named->height, !alpha, image, 0, 0);
    return image;
}

QImage X11StillGrabber::rootArea(const PixelRect& area) {
    if (area.width <= 0 || area.height <= 0)
        throw std::runtime_error("the area " + std::to_string(area.width) + "x" +
                                 std::to_string(area.height) + " is empty");
    xcb_connection_t* c = m->c.get();
    QImage image(area.width, area.height, QImage::Format_RGB32);
    image.fill(Qt::black);
    const int left = std::max(area.x, 0), top = std::max(area.y, 0);
    const int right = std::min(area.x + area.width, int(m->screen->width_in_pixels));
    const int bottom = std::min(area.y + area.height, int(m->screen->height_in_pixels));
    if (right <= left || bottom <= top) return image;

    auto reply = getImage(c, m->screen->root, left, top, right - left, bottom - top);
    if (!reply) {
        if (xcb_connection_has_error(c))
            throw std::runtime_error("the connection to the X server was lost");
        throw std::runtime_error("the X server refused to grab the screen");
    }
    if (bitsPerPixel(c, reply->depth) != 32)
        throw std::runtime_error("the screen has an unsupported depth of " +
                                 std::to_string(reply->depth) + " bits");
    copyPixels(*reply, right - left, bottom - top, true, image, left - area.x, top - area.y);
    return image;
}

}  // namespace mirvo::platform
