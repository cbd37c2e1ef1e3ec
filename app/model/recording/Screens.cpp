#include "app/model/recording/Screens.h"

#include <algorithm>
#include <variant>
#include <vector>

#include "core/Error.h"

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
    try {
        const capture::RecordedGeometry recorded = capture::recordedGeometry(target, server);
        return QSize(recorded.width, recorded.height);
    } catch (const Error&) {
        return std::nullopt;  // the window is gone, or there is no display
    }
}

}  // namespace mirvo::app
