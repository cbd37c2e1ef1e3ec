#include "app/ui/HexString.h"

#include <algorithm>
#include <cmath>

namespace mirvo::app {

std::optional<QString> hexString(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    if (!rgb.isValid()) return std::nullopt;
    // lround rounds halves away from zero: 0.5 × 255 = 127.5 is 128, not the 127 of a truncation.
    // An extended-range component is clamped to what two digits hold.
    const auto digit = [](float component) {
        return std::clamp(int(std::lround(double(component) * 255.0)), 0, 255);
    };
    return QString::asprintf("#%02X%02X%02X", digit(rgb.redF()), digit(rgb.greenF()),
                             digit(rgb.blueF()));
}

}  // namespace mirvo::app
