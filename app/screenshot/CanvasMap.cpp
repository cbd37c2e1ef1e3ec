#include "app/screenshot/CanvasMap.h"

#include <algorithm>
#include <cmath>

#include "app/screenshot/AnnotationRenderer.h"

namespace mirvo::app {

namespace {

constexpr double kCanvasInset = 12;
constexpr double kGrabPoints = 8;

}  // namespace

double CanvasMap::borderPx(const ShotStyle& style, const QSizeF& crop, double factor) {
    return ShotComposer::border(style,
                                AnnotationRenderer::lineHeight(crop.width(), crop.height())) *
           factor;
}

QSizeF CanvasMap::beautifiedSize(const QSizeF& crop, double factor, double border) {
    return {crop.width() * factor + 2 * border, crop.height() * factor + 2 * border};
}

QRectF CanvasMap::fitRect(const QSizeF& canvas, const QSizeF& framed) {
    if (framed.isEmpty()) return {QPointF(canvas.width() / 2, canvas.height() / 2), QSizeF()};
    const double g =
        std::max(0.0, std::min((canvas.width() - 2 * kCanvasInset) / framed.width(),
                               (canvas.height() - 2 * kCanvasInset) / framed.height()));
    const QSizeF size = framed * g;
    return {QPointF((canvas.width() - size.width()) / 2, (canvas.height() - size.height()) / 2),
            size};
}

CanvasMap CanvasMap::make(const ShotStyle& style, const QRectF& crop, double factor,
                          const QSizeF& canvas) {
    CanvasMap map{crop, factor, borderPx(style, crop.size(), factor), {}};
    map.fit = fitRect(canvas, map.beautifiedSize());
    return map;
}

QPointF CanvasMap::toRaw(QPointF p) const {
    const QSizeF framed = beautifiedSize();
    if (fit.isEmpty() || !(factor > 0)) return crop.topLeft();
    const double x =
        crop.left() + ((p.x() - fit.left()) / fit.width() * framed.width() - border) / factor;
    const double y =
        crop.top() + ((p.y() - fit.top()) / fit.height() * framed.height() - border) / factor;
    return {std::clamp(x, crop.left(), crop.right()), std::clamp(y, crop.top(), crop.bottom())};
}

QPointF CanvasMap::toCanvas(QPointF q) const {
    const QSizeF framed = beautifiedSize();
    if (framed.isEmpty()) return fit.topLeft();
    return {fit.left() + ((q.x() - crop.left()) * factor + border) / framed.width() * fit.width(),
            fit.top() + ((q.y() - crop.top()) * factor + border) / framed.height() * fit.height()};
}

double CanvasMap::grabTolerance() const {
    if (fit.width() <= 0 || !(factor > 0)) return kGrabPoints;
    return kGrabPoints * (beautifiedSize().width() / fit.width()) / factor;
}

DisplayCopy DisplayCopy::of(const QImage& picture) {
    if (picture.width() > kMaxWidth) {
        QImage copy = downscale(picture, double(kMaxWidth) / picture.width());
        if (!copy.isNull()) {
            const double factor = double(copy.width()) / picture.width();
            return {std::move(copy), factor};
        }
    }
    return {picture, 1.0};
}

QImage DisplayCopy::downscale(const QImage& picture, double factor) {
    const int width = std::max(1, int(factor * picture.width()));
    const int height = std::max(1, int(factor * picture.height()));
    // Qt's smooth scaling averages the pixels a step down covers, which a plain bilinear draw
    // would skip.
    QImage copy = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (copy.isNull()) return {};
    copy = copy.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return copy;
}

}  // namespace mirvo::app
