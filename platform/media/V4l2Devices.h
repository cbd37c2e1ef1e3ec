#pragma once
// The video capture nodes of a /dev tree, named as the camera source opens them: the node's
// /dev/v4l/by-id/ link when it has one (stable across replugging), else its /dev/videoN path.
// Any thread; each call scans afresh.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/DeviceSource.h"

namespace mirvo::platform {

// The card name of a node that captures video by its own capabilities, absent for any other node
// (a camera's metadata node, an output) or one that does not open.
std::optional<std::string> videoCaptureCard(const std::string& path);

using CaptureCardProbe = std::function<std::optional<std::string>(const std::string& path)>;

// The capture nodes under `devRoot` in number order (video2 before video10), labelled with their
// card names; `probe` asks each node.
std::vector<CaptureDevice> v4l2Cameras(const std::filesystem::path& devRoot = "/dev",
                                       const CaptureCardProbe& probe = videoCaptureCard);

// Whether any node under `devRoot` captures video: asks the nodes in number order until one does,
// and reads no by-id link (cheap enough for a poll).
bool anyV4l2Camera(const std::filesystem::path& devRoot = "/dev",
                   const CaptureCardProbe& probe = videoCaptureCard);

}  // namespace mirvo::platform
