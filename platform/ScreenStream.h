#pragma once
// A stream of screen pictures: the root window (or a part of it) or one window, grabbed at a frame
// rate on the stream's own thread and stamped on the host clock at the grab. The pointer is never
// in the pictures. The real backend grabs from the X server; tests use a fake that delivers chosen
// pictures at chosen times.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "DisplayServer.h"

namespace mirvo::platform {

// One grabbed picture: 32-bit pixels in B, G, R, X byte order. Valid during the handler call only.
struct ScreenFrame {
    const std::uint8_t* pixels = nullptr;
    int width = 0, height = 0, bytesPerLine = 0;
    double hostTime = 0;  // CLOCK_MONOTONIC seconds when it was grabbed
};

struct ScreenStreamConfig {
    // Grab this window's own contents (also where other windows cover it); absent: the root.
    std::optional<std::uint32_t> window;
    PixelRect source;  // the part of the root window grabbed; ignored for a window
    // The size of the delivered pictures; a source or window of another size is scaled to it.
    int width = 0, height = 0;
    double fps = 60;  // at most this many pictures a second
};

class ScreenStream {
  public:
    using FrameHandler = std::function<void(const ScreenFrame&)>;
    // The stream ended on its own (the window went away, the server connection broke).
    using StopHandler = std::function<void(const std::string& reason)>;

    virtual ~ScreenStream() = default;

    // Starts grabbing; the handlers run on the stream's thread. The first picture is always
    // delivered; later ones may be skipped while the screen does not change, and stop() may
    // deliver one last picture of the moment it was called, so that the pictures span the whole
    // stream even when the screen stood still at its end. Throws a
    // std::runtime_error naming what failed when the stream cannot start.
    virtual void start(const ScreenStreamConfig& config, FrameHandler onFrame,
                       StopHandler onStopped) = 0;
    // When it returns, no handler call is running and none will follow; called from the frame
    // handler, no more picture follows either. Idempotent.
    virtual void stop() = 0;
};

}  // namespace mirvo::platform
