#pragma once
// The stored form of a colour picked by the user: "#" and six upper-case hexadecimal digits.
#include <QColor>
#include <QString>
#include <optional>

namespace mirvo::app {

// The colour's sRGB red, green and blue, each × 255 rounded to nearest (a half up), clamped to
// 0…255, as "#RRGGBB"; opacity is ignored. None for an invalid colour.
std::optional<QString> hexString(const QColor& colour);

}  // namespace mirvo::app
