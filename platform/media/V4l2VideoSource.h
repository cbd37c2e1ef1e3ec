#pragma once
// The camera of a Linux desktop: a V4L2 device read through libavdevice. A device id is the
// device's path, best its stable /dev/v4l/by-id/ name. MJPEG or raw pictures are decoded and
// converted to BGRA on the source's own thread.
#include <memory>
#include <optional>
#include <string>

#include "platform/VideoSource.h"

namespace mirvo::platform {

// Asks the camera for 1280×720 (MJPEG first, which most cameras give at full rate at that size)
// and keeps the size it answers with.
std::unique_ptr<VideoSource> makeV4l2VideoSource();

// The path of the first device that opens as a video capture device: the /dev/v4l/by-id/ names
// first, then /dev/video0, /dev/video1, …; absent when there is none.
std::optional<std::string> defaultCameraDevice();

}  // namespace mirvo::platform
