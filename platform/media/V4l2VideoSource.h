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

// The id of the first video capture node in number order (its /dev/v4l/by-id/ name when it has
// one, else /dev/videoN); absent when there is none.
std::optional<std::string> defaultCameraDevice();

}  // namespace mirvo::platform
