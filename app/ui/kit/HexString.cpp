#include "app/ui/kit/HexString.h"

namespace mirvo::app {

std::optional<QString> hexString(const QColor& colour) {
    if (!colour.isValid()) return std::nullopt;
    return colour.toRgb().name(QColor::HexRgb).toUpper();
}

}  // namespace mirvo::app
