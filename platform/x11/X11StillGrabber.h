#pragma once
// Single pictures from the X server, on a connection of the grabber's own: one window's own
// contents through Composite, or a rectangle of the root window. Not thread-safe: one thread at a
// time uses a grabber (made on one thread, it may be handed to a worker and used only there).
// Grabs block until the server answers; pictures come through MIT-SHM.
#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/DisplayServer.h"

namespace mirvo::platform {

class X11StillGrabber {
  public:
    // Connects to the display DISPLAY names. Throws std::runtime_error ("cannot open the X display
    // …") when no server answers, or when it has no MIT-SHM.
    X11StillGrabber();
    ~X11StillGrabber();
    X11StillGrabber(X11StillGrabber&&) noexcept;
    X11StillGrabber& operator=(X11StillGrabber&&) noexcept;

    // The window's own picture at its own size, including what other windows cover: RGB32, or
    // ARGB32 premultiplied for a window with an alpha channel. Throws std::runtime_error when the
    // server has no Composite, or the window does not exist or is not on screen (minimised, on
    // another desktop, gone meanwhile). Without a compositing manager the parts that were covered
    // hold nothing until the window's client repaints them: the grab waits for that (up to 0.6 s).
    QImage window(std::uint32_t id);
    // A picture like window()'s lent to `use` without a copy (valid during the call only), grabbed
    // at once: covered parts may still be blank without a compositing manager. For thumbnails,
    // where waiting for every window's client would cost more than the gaps.
    void viewWindow(std::uint32_t id, const std::function<void(const QImage&)>& use);

    // The root window's pixels inside `area` (root pixels), as they show on screen: RGB32 of the
    // area's size, black where the area goes beyond the root. Throws std::runtime_error for an
    // empty area or when the server refuses.
    QImage rootArea(const PixelRect& area);

  private:
    // `settle`: wait for the client to repaint what the redirection exposed.
    void view(std::uint32_t id, bool settle, const std::function<void(const QImage&)>& use);

    struct State;
    std::unique_ptr<State> m;
};

}  // namespace mirvo::platform
