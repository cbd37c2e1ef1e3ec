#pragma once
// A picture for pixel-exact checks of X11 grabs: each pixel of a window up to 1024 pixels wide and
// high has a colour of its own (red and green count columns and rows, blue mixes x xor y with the
// 256-pixel block), so a grab shifted, flipped or scaled by a single pixel shows. The server paints
// it as the window's background, so it is there whenever the window is, with no client to repaint.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>

namespace mirvo::testing {

// The pattern's colour at (x, y) of the window, 0xRRGGBB.
inline std::uint32_t patternColour(int x, int y) {
    const std::uint32_t block = std::uint32_t((x >> 8) * 64 + (y >> 8) * 16);
    return std::uint32_t(x & 0xff) << 16 | std::uint32_t(y & 0xff) << 8 |
           ((block + std::uint32_t((x ^ y) & 0x0f)) & 0xff);
}

// Makes the pattern the background of the window (width × height) and has the server repaint it.
inline void paintPattern(std::uint32_t window, int width, int height) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        throw std::runtime_error("paintPattern: no display");
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (screen->root_depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        xcb_disconnect(c);
        throw std::runtime_error("paintPattern: wants a depth-24 screen with LSB-first images");
    }
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, std::uint16_t(width),
                      std::uint16_t(height));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // A band of rows per request keeps each one under the core protocol's size limit.
    constexpr int kRows = 32;
    std::vector<std::uint32_t> band(std::size_t(width) * kRows);
    for (int top = 0; top < height; top += kRows) {
        const int rows = std::min(kRows, height - top);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x)
                band[std::size_t(y) * width + x] = patternColour(x, top + y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, std::uint16_t(width),
                      std::uint16_t(rows), 0, std::int16_t(top), 0, screen->root_depth,
                      std::uint32_t(width * rows * 4),
                      reinterpret_cast<const std::uint8_t*>(band.data()));
    }
    xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(c, 0, window, 0, 0, 0, 0);
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);  // the window keeps its own reference
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

// How many pixels of the window (width × height), shown in `image` with its top-left corner at
// `at`, differ from the pattern; pixels of the window outside the image are not counted. `first`
// gets the window coordinates of the first one that differs.
inline int patternMismatches(const QImage& image, QPoint at, int width, int height,
                             QPoint* first = nullptr) {
    const QRect inImage = QRect(at, QSize(width, height)) & image.rect();
    int wrong = 0;
    for (int y = inImage.top(); y <= inImage.bottom(); ++y)
        for (int x = inImage.left(); x <= inImage.right(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != patternColour(x - at.x(), y - at.y())) {
                if (!wrong++ && first) *first = {x - at.x(), y - at.y()};
            }
    return wrong;
}

}  // namespace mirvo::testing
