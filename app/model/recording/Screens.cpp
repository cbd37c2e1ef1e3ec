#include "app/model/recording/Screens.h"

#include <algorithm>
#include <variant>
#include <vector>

namespace mirvo::app {

namespace {

bool contains(const platform::PixelRect& r, double x, double y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

std::optional<platform::DisplayInfo> withID(const std::vector<platform::DisplayInfo>& displays,
                                            std::uint32_t id) {
    const auto it = std::find_if(displays.begin(), displays.end(),
                                 [id](const platform::DisplayInfo& d) { return d.id == id; });
    if (it == displays.end()) return std::nullopt;
    return *it;
}

}  // namespace

std::optional<platform::DisplayInfo> screenUnderCursor(platform::DisplayServer& server) {
    const std::vector<platform::DisplayInfo> displays = server.displays();
    if (displays.empty()) return std::nullopt;
    if (const std::optional<platform::PointerPosition> p = server.pointerPosition())
        for (const platform::DisplayInfo& d : displays)
            if (contains(d.bounds, p->x, p->y)) return d;
    for (const platform::DisplayInfo& d : displays)
        if (d.primary) return d;
    return displays.front();
}

std::optional<platform::DisplayInfo> screenFor(const capture::CaptureTarget& target,
                                               platform::DisplayServer& server) {
    std::optional<platform::DisplayInfo> found;
    if (const auto* screen = std::get_if<capture::CaptureTarget::Screen>(&target.value)) {
        found = withID(server.displays(), screen->displayID);
    } else if (const auto* area = std::get_if<capture::CaptureTarget::Area>(&target.value)) {
        // The same display the recording of the area will name, so the panels and the recording
        // agree.
        const std::uint32_t id =
            capture::displayID(server, area->x + area->width * 0.5, area->y + area->height * 0.5);
        found = withID(server.displays(), id);
    }
    return found ? found : screenUnderCursor(server);
}

std::optional<QSize> recordedSize(const capture::CaptureTarget& target,
                                  platform::DisplayServer& server) {
    int width = 0, height = 0;
    if (const auto* area = std::get_if<capture::CaptureTarget::Area>(&target.value)) {
        width = static_cast<int>(area->width);
        height = static_cast<int>(area->height);
    } else if (const auto* window = std::get_if<capture::CaptureTarget::Window>(&target.value)) {
        const std::optional<platform::PixelRect> bounds = server.windowBounds(window->windowID);
        if (!bounds) return std::nullopt;
        width = bounds->width;
        height = bounds->height;
    } else if (const std::optional<platform::DisplayInfo> display = screenFor(target, server)) {
        width = display->bounds.width;
        height = display->bounds.height;
    } else {
        return std::nullopt;
    }
    return QSize(width - width % 2, height - height % 2);
}

}  // namespace mirvo::app
