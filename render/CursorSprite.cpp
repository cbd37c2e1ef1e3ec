#include "CursorSprite.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <initializer_list>

namespace mirvo::CursorSprite {

namespace {

// The pointers are designed in points and drawn at 8x, so that scaling down to any output stays
// sharp.
constexpr double kScale = 8;
// The width of the click ring's dark rim on each side of its white line, in the ring's pixels.
constexpr double kRingRim = 6;

// A transparent bitmap to draw on. Should the allocation fail, the sprite stays a null image,
// which every caller draws as nothing: a missing pointer beats a failed export.
QImage blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull()) image.fill(Qt::transparent);
    return image;
}

// Draws with `paint` on a painter whose units are points, origin at the top left, y down — the
// bitmap's own orientation, so no flip is needed.
template <typename Paint>
QImage drawPointer(int width, int height, Paint&& paint) {
    QImage image = blank(width, height);
    if (image.isNull()) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(kScale, kScale);
    paint(painter);
    return image;
}

// White outline first, black fill over it: the fill covers the inner half of the stroke, so half
// the line width stays as a white border around the black shape.
void outlineAndFill(QPainter& painter, QPainterPath path, double lineWidth, Qt::PenJoinStyle join) {
    path.setFillRule(Qt::WindingFill);
    painter.strokePath(path, QPen(Qt::white, lineWidth, Qt::SolidLine, Qt::FlatCap, join));
    painter.fillPath(path, Qt::black);
}

QImage makeArrow() {
    return drawPointer(192, 288, [](QPainter& painter) {
        QPainterPath path;
        path.moveTo(2, 2);
        for (const QPointF& p : {QPointF(2, 28.6), QPointF(8.2, 22.8), QPointF(12.2, 32.2),
                                 QPointF(16.4, 30.4), QPointF(12.4, 21.0), QPointF(20.8, 21.0)})
            path.lineTo(p);
        path.closeSubpath();
        outlineAndFill(painter, path, 3.2, Qt::RoundJoin);
    });
}

QImage makeIBeam() {
    return drawPointer(160, 288, [](QPainter& painter) {
        // One shape at a time, so a bar's white outline crosses the black stem where they meet.
        for (const QRectF& r : {QRectF(8.4, 3.0, 3.2, 30.0), QRectF(3.5, 2.0, 13.0, 3.0),
                                QRectF(3.5, 31.0, 13.0, 3.0)}) {
            QPainterPath bar;
            bar.addRoundedRect(r, 1.0, 1.0);
            outlineAndFill(painter, bar, 2.4, Qt::MiterJoin);
        }
    });
}

QImage makePointingHand() {
    return drawPointer(208, 288, [](QPainter& painter) {
        // The union of four rounded rectangles, kept as one path filled with the non-zero rule.
        // QPainterPath::united() would flatten the fingertips into visible facets at 8x. Stroking
        // the four outlines with round joins gives the same picture: the black fill covers every
        // outline part inside the union, and what stays outside it is exactly the band within
        // half the line width of the union's own outline.
        QPainterPath hand;
        hand.addRoundedRect(QRectF(10.8, 2.0, 5.4, 17.0), 2.7, 2.7);  // index finger
        for (const QRectF& r : {QRectF(5.0, 13.5, 16.4, 17.0),        // palm
                                QRectF(2.4, 17.0, 6.2, 10.5),         // thumb
                                QRectF(16.2, 11.5, 4.6, 9.0)}) {      // folded fingers
            const double radius = 0.42 * std::min(r.width(), r.height());
            hand.addRoundedRect(r, radius, radius);
        }
        outlineAndFill(painter, hand, 3.2, Qt::RoundJoin);
    });
}

QImage makeRing() {
    QImage image = blank(512, 512);
    if (image.isNull()) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Centre line at 24 px from the border, half of the 28 px line outside it: the white's outer
    // edge sits 10 px inside the border. A white ring alone vanishes on the white pages and fields
    // most clicks land on, so a thin translucent dark rim edges it on both sides; on dark and
    // saturated pictures the rim hardly shows. It stays 4 px inside the border: never clipped.
    const QRectF circle(24, 24, 464, 464);
    painter.setPen(QPen(QColor(0, 0, 0, 153), 28 + 2 * kRingRim));
    painter.drawEllipse(circle);
    painter.setPen(QPen(Qt::white, 28));
    painter.drawEllipse(circle);
    return image;
}

}  // namespace

// Function-local statics: built once on first use, safely when several threads ask at once, and
// the same object on every call afterwards.
const QImage& arrow() {
    static const QImage sprite = makeArrow();
    return sprite;
}

const QImage& iBeam() {
    static const QImage sprite = makeIBeam();
    return sprite;
}

const QImage& pointingHand() {
    static const QImage sprite = makePointingHand();
    return sprite;
}

const QImage& ring() {
    static const QImage sprite = makeRing();
    return sprite;
}

const QImage& image(std::string_view kind) {
    if (kind == "iBeam") return iBeam();
    if (kind == "pointingHand") return pointingHand();
    return arrow();
}

QPointF hotspot(std::string_view kind) {
    if (kind == "iBeam") return {0.5, 0.5};
    if (kind == "pointingHand") return {0.52, 0.05};
    return {0.08, 0.05};  // the arrow's tip
}

}  // namespace mirvo::CursorSprite
