#include "MainWindowGeometry.h"

#include <algorithm>
#include <cmath>

namespace mirvo::app {

WindowCorrection fitMainWindowToContent(bool fitted,
                                        const std::optional<MainWindowGeometry>& window,
                                        double contentHeight) {
    if (fitted || !window || !(contentHeight > kLeastContentHeight)) return {};
    const double target = std::ceil(contentHeight + window->topInset);
    WindowCorrection correction{.spent = true};
    if (target + 6 >= window->contentHeight) return correction;
    const double shrink = window->contentHeight - std::max(target, window->minimumHeight);
    if (shrink > 0) {
        WindowFrame frame = window->frame;
        frame.height -= shrink;
        correction.frame = frame;
    }
    return correction;
}

WindowCorrection growMainWindowForLane(bool grew, bool fitted,
                                       const std::optional<MainWindowGeometry>& window,
                                       double contentHeight) {
    if (grew || !fitted || !window || !(contentHeight > kLeastContentHeight)) return {};
    const double delta = std::ceil(contentHeight + window->topInset) - window->contentHeight;
    if (!(delta > 4 && delta <= 48)) return {};
    WindowCorrection correction{.spent = true};
    const double room = window->visibleBottom
                            ? *window->visibleBottom - (window->frame.y + window->frame.height)
                            : delta;
    if (room < 0) return correction;
    const double grow = std::min(room, delta);
    if (grow > 0) {
        WindowFrame frame = window->frame;
        frame.height += grow;
        correction.frame = frame;
    }
    return correction;
}

}  // namespace mirvo::app
