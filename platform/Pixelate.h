#pragma once
// Pixelation of one rectangle of a picture, the blur of a screenshot mark: the area is averaged
// down to a few cells, then each cell is spread back over its share of the rectangle as one flat
// block. Thread-safe, no state.
#include <QImage>
#include <QRect>
#include <QSize>

namespace mirvo::platform {

// Writes into `destination` (Format_ARGB32_Premultiplied, the size of `source`) over `rect` the
// pixels of `source` at `rect` averaged down to `cells` (each at least 1) and enlarged back by
// nearest neighbour. `source` is any format; `rect` is clipped to both pictures. False, with
// `destination` untouched, when memory for the cells runs out or a picture is unusable.
bool pixelate(const QImage& source, const QRect& rect, QSize cells, QImage& destination);

}  // namespace mirvo::platform
