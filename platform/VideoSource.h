#pragma once
// A camera: pictures delivered on the source's own thread, each stamped on the host clock when it
// arrived. The real backend reads a V4L2 device; tests use a fake that generates pictures.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace mirvo::platform {

// One camera picture: packed 32-bit pixels in B, G, R, A byte order (alpha 255). Valid during the
// handler call only.
struct VideoFrame {
    const std::uint8_t* pixels = nullptr;
    int width = 0, height = 0, bytesPerLine = 0;
    double hostTime = 0;  // CLOCK_MONOTONIC seconds when it arrived
};

// No camera could be found: neither the asked device nor a default one.
class NoCameraError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The camera was found but gives pictures in no form the source can take.
class CameraFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class VideoSource {
  public:
    using FrameHandler = std::function<void(const VideoFrame&)>;

    virtual ~VideoSource() = default;

    // Opens the device `deviceID` (empty, or one that is not there: the default camera) and starts
    // delivering pictures to `onFrame` on the source's thread. Throws NoCameraError without any
    // camera, CameraFormatError for a camera whose pictures cannot be read, and a
    // std::runtime_error naming what failed otherwise. Started once.
    virtual void start(const std::string& deviceID, FrameHandler onFrame) = 0;
    // When it returns, no handler call is running and none will follow. Idempotent.
    virtual void stop() = 0;
};

}  // namespace mirvo::platform
