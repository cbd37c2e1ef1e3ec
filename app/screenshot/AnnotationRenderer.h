#pragma once
// Bakes marks and a crop into a screenshot; also the editor's palette, the brightness rule that
// picks readable lettering, and the PNG encoder every way out of the editor uses. Synchronous and
// re-entrant: the only state is each thread's last working bitmap of a screen-sized picture, drawn
// into again once its holder has let it go. Needs a QGuiApplication for fonts.
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "app/screenshot/Annotation.h"
#include "platform/Pixelate.h"

namespace mirvo::app::AnnotationRenderer {

// The eight colours offered for marks; the first is an editor's initial colour.
inline constexpr std::array<const char*, 8> palette = {"#FF3B30", "#FF9500", "#FFCC00", "#34C759",
                                                       "#0A84FF", "#BF5AF2", "#FFFFFF", "#000000"};

// The height line widths are measured against for a picture of width × height pixels: its
// height, or its width when that is smaller, so that a tall stitched picture gets the line widths
// of a screen-sized one rather than ones a hundred pixels thick.
double lineHeight(double width, double height);
// The base line width for that height: max(height / 260, 4) pixels. A mark draws `width` times it.
double baseLineWidth(double lineHeight);

// How a blur mark's rectangle is pixelated; platform::pixelate's contract.
using Pixelator = bool (*)(const QImage& source, const QRect& rect, QSize cells,
                           QImage& destination);

// `base` with the crop applied (rounded outward, clipped to the picture; an empty result is
// ignored and the marks stay where they are) and every mark drawn: pixelated blur regions first,
// each sampling the unmarked picture, then the spotlights' one dimming, then the shapes. Marks are
// in `base`'s pixels. `lineWidth`, when given, is the base line width to draw with instead of the
// one the cropped picture's size gives (the editor's preview passes the output's, scaled down).
// Returns Format_ARGB32_Premultiplied; a null picture when memory runs out or a blur cannot be
// pixelated, never one that shows what a blur hides.
QImage flatten(const QImage& base, const std::vector<Annotation>& annotations,
               const std::optional<QRectF>& crop, std::optional<double> lineWidth = std::nullopt,
               Pixelator pixelate = &platform::pixelate);

// Draws the stroke, shape, badge and text marks of `annotations` with `painter` in picture pixels
// (top-left origin, y down); blur and spotlight marks are flatten()'s and draw nothing here.
void draw(const std::vector<Annotation>& annotations, QPainter& painter, double baseLineWidth);

// Where the lettering of text mark `mark` (with its outline) lies when drawn with
// `baseLineWidth`, in picture pixels; an empty rectangle at its anchor when it has no text.
QRectF labelRect(const Annotation& mark, double baseLineWidth);

// The perceived brightness of "#RRGGBB", 0 to 1 (0.299 R + 0.587 G + 0.114 B); 0 when the rest
// after the first character does not read as hexadecimal.
double luminance(const QString& colorHex);

// The picture as PNG bytes, its resolution 72 × max(scale, 1) dots per inch so that it shows at
// its size in points; empty when encoding fails.
QByteArray pngData(const QImage& image, double scale);

}  // namespace mirvo::app::AnnotationRenderer
