#include "V4l2Devices.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace mirvo::platform {

namespace {

namespace fs = std::filesystem;

// /dev/video10 after /dev/video9.
bool byNumber(const fs::path& a, const fs::path& b) {
    const std::string x = a.filename().string(), y = b.filename().string();
    return x.size() != y.size() ? x.size() < y.size() : x < y;
}

// The by-id links of the tree, keyed by the node each resolves to; the first name wins where two
// point at one node.
std::map<fs::path, fs::path> byIdLinks(const fs::path& devRoot) {
    std::map<fs::path, fs::path> links;
    std::vector<fs::path> names;
    std::error_code error;
    for (fs::directory_iterator it(devRoot / "v4l" / "by-id", error), end; !error && it != end;
         it.increment(error))
        names.push_back(it->path());
    std::sort(names.begin(), names.end());
    for (const fs::path& name : names) {
        std::error_code broken;
        const fs::path node = fs::canonical(name, broken);
        if (!broken) links.emplace(node, name);
    }
    return links;
}

// The videoN nodes of the tree in number order.
std::vector<fs::path> videoNodes(const fs::path& devRoot) {
    std::vector<fs::path> nodes;
    std::error_code error;
    for (fs::directory_iterator it(devRoot, error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().starts_with("video")) nodes.push_back(it->path());
    std::sort(nodes.begin(), nodes.end(), byNumber);
    return nodes;
}

}  // namespace

std::optional<std::string> videoCaptureCard(const std::string& path) {
    // Non-blocking: a camera busy with another program must not hold the scan.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    v4l2_capability cap{};
    const bool queried = ::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    ::close(fd);
    if (!queried) return std::nullopt;
    // A camera node and its metadata node share a device; only the node's own caps tell them
    // apart.
    const std::uint32_t caps =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE))) return std::nullopt;
    const auto* card = reinterpret_cast<const char*>(cap.card);
    return std::string(card, ::strnlen(card, sizeof cap.card));
}

std::vector<CaptureDevice> v4l2Cameras(const fs::path& devRoot, const CaptureCardProbe& probe) {
    const std::vector<fs::path> nodes = videoNodes(devRoot);
    const std::map<fs::path, fs::path> links = byIdLinks(devRoot);
    std::vector<CaptureDevice> cameras;
    for (const fs::path& node : nodes) {
        std::optional<std::string> card = probe(node.string());
        if (!card) continue;
        std::error_code broken;
        const auto link = links.find(fs::canonical(node, broken));
        const fs::path& id = !broken && link != links.end() ? link->second : node;
        cameras.push_back({id.string(), std::move(*card)});
    }
    return cameras;
}

bool anyV4l2Camera(const fs::path& devRoot, const CaptureCardProbe& probe) {
    const std::vector<fs::path> nodes = videoNodes(devRoot);
    return std::any_of(nodes.begin(), nodes.end(),
                       [&](const fs::path& node) { return probe(node.string()).has_value(); });
}

}  // namespace mirvo::platform
