#include "app/model/recording/StopPanelPlacement.h"

#include <algorithm>
#include <variant>

namespace mirvo::app::StopPanelPlacement {
namespace {

int midX(const QRect& r) {
    return r.x() + r.width() / 2;
}

// `frame` moved the least so that it lies inside `screen` (its top left when it cannot).
QRect clampedInto(QRect frame, const QRect& screen) {
    frame.moveLeft(
        std::max(screen.x(), std::min(frame.x(), screen.x() + screen.width() - frame.width())));
    frame.moveTop(
        std::max(screen.y(), std::min(frame.y(), screen.y() + screen.height() - frame.height())));
    return frame;
}

// Beside `area` on `screen`, in the order below, above, left, right; the first that fits.
std::vector<QRect> besideArea(const QRect& area, const QRect& screen) {
    const int w = kStopSize.width(), h = kStopSize.height();
    const int centredX = area.x() + area.width() / 2 - w / 2;
    const int usualY = stopFrame(screen).y();
    return {
        clampedInto({centredX, area.y() + area.height() + kAreaGap, w, h}, screen),
        clampedInto({centredX, area.y() - kAreaGap - h, w, h}, screen),
        clampedInto({area.x() - kAreaGap - w, usualY, w, h}, screen),
        clampedInto({area.x() + area.width() + kAreaGap, usualY, w, h}, screen),
    };
}

}  // namespace

QRect countdownFrame(const QRect& screen) {
    return {midX(screen) - kCountdownSize.width() / 2,
            screen.y() + screen.height() / 2 - kCountdownSize.height() / 2, kCountdownSize.width(),
            kCountdownSize.height()};
}

QRect stopFrame(const QRect& screen) {
    return {midX(screen) - kStopSize.width() / 2,
            screen.y() + screen.height() - kStopBottomMargin - kStopSize.height(),
            kStopSize.width(), kStopSize.height()};
}

std::optional<QRect> stopPanelFrame(const capture::CaptureTarget& target, const QRect& targetScreen,
                                    const std::vector<QRect>& screens, bool otherStops) {
    const QRect usual = stopFrame(targetScreen);
    // A window take grabs that window alone and leaves the panel's window out of it.
    if (std::holds_alternative<capture::CaptureTarget::Window>(target.value)) return usual;

    QRect recorded = targetScreen;
    std::vector<QRect> candidates;
    if (const auto* area = std::get_if<capture::CaptureTarget::Area>(&target.value)) {
        recorded = QRectF(area->x, area->y, area->width, area->height).toAlignedRect();
        candidates.push_back(usual);
        for (const QRect& beside : besideArea(recorded, targetScreen)) candidates.push_back(beside);
    }
    for (const QRect& screen : screens)
        if (screen != targetScreen) candidates.push_back(stopFrame(screen));

    for (const QRect& frame : candidates) {
        const bool onAScreen = std::any_of(screens.begin(), screens.end(),
                                           [&](const QRect& s) { return s.contains(frame); });
        if (onAScreen && !frame.intersects(recorded)) return frame;
    }
    if (otherStops) return std::nullopt;
    return usual;
}

}  // namespace mirvo::app::StopPanelPlacement
