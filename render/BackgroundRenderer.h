#pragma once
// Turns a style background into pixels: the canvas of every output frame, card and framed
// screenshot, and the swatches of the background choosers. Stateless and re-entrant; needs a
// QGuiApplication only for image decoding plugins. Also owns the renderer's one hex-colour rule.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <optional>
#include <string>
#include <string_view>

#include "core/StyleSpec.h"

namespace mirvo::BackgroundRenderer {

// The background at width × height pixels (each at least 1), Format_ARGB32_Premultiplied,
// top-left origin like every renderer picture.
QImage image(const StyleSpec::Background& background, int width, int height);

// Drops the first character, reads the rest as a hexadecimal number (leading white space and an
// optional "0x" skipped, stopping at the first non-digit, 0 when nothing reads) and takes its low
// 24 bits as red, green and blue. Never fails.
QColor color(std::string_view hex, double alpha);

// Paints the whole canvas. The painter's coordinates are the picture's own pixels, top-left origin;
// the drawing itself is written in a bottom-left, y-up frame set up inside.
void draw(const StyleSpec::Background& background, QPainter& painter, double width, double height);

// Strokes or fills one pattern kind in the ink colour with tiles of `tile` pixels; unknown kinds
// draw nothing. Same coordinates as draw().
void drawPattern(std::string_view kind, QPainter& painter, double width, double height,
                 const QColor& ink, double tile);

// The image file at `path` with its orientation applied and its longest side at most `maxPixels`
// (decoded straight to that size); absent when it cannot be read.
std::optional<QImage> decode(const std::string& path, int maxPixels);

}  // namespace mirvo::BackgroundRenderer
