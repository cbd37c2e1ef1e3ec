#pragma once
// The shadow of a rounded rectangle, blurred once and stretched to any size: four corner pieces,
// four edge profiles and a solid middle. Blurring a picture of the whole shadow for every size a
// card or a view takes (a card changes size during every zoom, a view at every repaint) would
// cost more than what casts it.
#include <QImage>
#include <QPainter>
#include <QRectF>

namespace mirvo {

struct ShadowPatch {
    int margin = 0;  // how far the blur reaches beyond the rectangle: 3 sigma
    int piece = 0;   // corner piece size: margin + corner + margin
    QImage tile;     // (2 piece + 1)² pixels: black, alpha = blurred coverage

    // For rectangles with corners of `radius`, blurred with a Gaussian of `sigma` pixels.
    ShadowPatch(double radius, double sigma);

    // The margin of the patch for `sigma`, known without blurring anything.
    static int marginFor(double sigma);

    // The shadow of the rectangle `rect` (the painter's pixels) in black, at the painter's
    // opacity, when the rectangle is large enough for the pieces; false otherwise.
    bool draw(QPainter& p, const QRectF& rect) const;
};

}  // namespace mirvo
