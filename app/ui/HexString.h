#pragma once
// The stored form of a colour picked by the user: "#" and six upper-case hexadecimal digits.
#include <QColor>
#include <QString>
#include <optional>

namespace mirvo::app {

// The colour's sRGB red, green and blue, each × 255 rounded half away from zero, as "#RRGGBB";
// opacity is ignored. None for a colour that does not convert (an invalid one).
std::optional<QString> hexString(const QColor& colour);

}  // namespace mirvo::app
