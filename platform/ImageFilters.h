#pragma once
// Pixel filters on renderer pictures (QImage, Format_ARGB32_Premultiplied), done with OpenCV on a
// view of the same pixels. Each takes and returns whole pictures; none keeps state. Thread-safe.
#include <QImage>

namespace mirvo::platform {

// Gaussian blur with the given sigma in pixels. Pixels beyond the border repeat the edge
// (the picture is "clamped to its extent" before blurring), so edges do not darken.
// Sigma <= 0 returns the picture unchanged.
QImage gaussianBlur(const QImage& image, double sigma);

}  // namespace mirvo::platform
