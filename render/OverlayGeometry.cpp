#include "OverlayGeometry.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace mirvo::OverlayGeometry {

namespace {
bool endsWith(const std::string& s, const char* suffix) {
    const std::size_t n = std::char_traits<char>::length(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}
}  // namespace

QRectF ripple(QPointF at, double outH, double zoom, double progress) {
    const double q = std::clamp(progress, 0.0, 1.0);
    const double e = 1 - std::pow(1 - q, 3);  // cubic ease-out
    const double r = outH * 0.055 * (0.7 + 0.3 * zoom) * (0.25 + 0.75 * e);
    return {at.x() - r, at.y() - r, 2 * r, 2 * r};
}

double rippleOpacity(double progress) { return 0.55 * (1 - progress); }

QRectF pointerSprite(QPointF at, QSizeF sprite, QPointF hotspot, double outH, double zoom,
                     double cursorScale, double clickPulse) {
    const double h = (1 - 0.14 * clickPulse) * std::pow(zoom, 0.4) * outH * 0.052 * cursorScale * 0.5;
    const double w = h / sprite.height() * sprite.width();
    return {at.x() - hotspot.x() * w, at.y() - hotspot.y() * h, w, h};
}

QRectF pointerDot(QPointF at, double outH, double zoom, double cursorScale, double clickPulse) {
    const double d = (1 + 0.35 * clickPulse) * std::pow(zoom, 0.4) * outH * 0.034 * cursorScale * 0.5;
    return {at.x() - d / 2, at.y() - d / 2, d, d};
}

QRectF bubble(const WebcamPlan& plan, double outW, double outH) {
    const double d = outH * plan.size;
    const double m = outH * 0.035;
    const bool right = endsWith(plan.corner, "Right") || endsWith(plan.corner, "right");
    const bool top = plan.corner.rfind("top", 0) == 0;
    return {right ? outW - m - d : m, top ? m : outH - m - d, d, d};
}

double bubbleCornerRadius(const WebcamPlan& plan, double outH) {
    // Roundness 0.5 is a circle; beyond it, or below 0, it is held to that range.
    return outH * plan.size * std::clamp(plan.roundness, 0.0, 0.5);
}

QPointF chip(QSizeF size, double outW, double outH) {
    return {(outW - size.width()) / 2, outH - 0.055 * outH - size.height()};
}

QPointF caption(QSizeF size, double outW, double outH, double chipAlpha) {
    // Lifted with the chip's own fade, so the caption glides out of its way instead of jumping
    // 7 % of the height in one frame when a chip comes or goes.
    const double lift = 0.055 + 0.07 * std::clamp(chipAlpha, 0.0, 1.0);
    return {(outW - size.width()) / 2, outH - lift * outH - size.height()};
}

QPointF chapter(QSizeF, double outW, double outH) { return {0.035 * outW, 0.045 * outH}; }

}  // namespace mirvo::OverlayGeometry
