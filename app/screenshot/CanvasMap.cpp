#include "app/screenshot/CanvasMap.h"

#include <algorithm>
#include <cmath>

#include "app/screenshot/AnnotationRenderer.h"

namespace mirvo::app {

namespace {

constexpr double kCanvasInset = 12;
constexpr double kGrabPoints = 8;

// The scale at which `framed` fits `canvas` whole, inset on every side.
double wholeScale(const QSizeF& canvas, const QSizeF& framed) {
    if (framed.isEmpty()) return 1;
    return std::max(0.0, std::min((canvas.width() - 2 * kCanvasInset) / framed.width(),
                                  (canvas.height() - 2 * kCanvasInset) / framed.height()));
}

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
    return layoutRect(canvas, framed, wholeScale(canvas, framed), {});
}

double CanvasMap::fitScale(const QSizeF& canvas, const QSizeF& framed) {
    const double whole = wholeScale(canvas, framed);
    if (whole >= kLeastScale || framed.isEmpty()) return whole;
    return std::max(whole, std::min((canvas.width() - 2 * kCanvasInset) / framed.width(), 1.0));
}

double CanvasMap::leastScale(const QSizeF& canvas, const QSizeF& framed) {
    return std::min(
        {fitScale(canvas, framed), std::max(wholeScale(canvas, framed), kLeastScale), 1.0});
}

double CanvasMap::mostScale(const QSizeF& canvas, const QSizeF& framed) {
    constexpr double kMostScale = 8;
    return std::max(fitScale(canvas, framed), kMostScale);
}

QSizeF CanvasMap::scrollRange(const QSizeF& canvas, const QSizeF& framed, double scale) {
    return {std::max(0.0, framed.width() * scale + 2 * kCanvasInset - canvas.width()),
            std::max(0.0, framed.height() * scale + 2 * kCanvasInset - canvas.height())};
}

QRectF CanvasMap::layoutRect(const QSizeF& canvas, const QSizeF& framed, double scale,
                             QPointF scroll) {
    const QSizeF size = framed * scale;
    const QSizeF range = scrollRange(canvas, framed, scale);
    const auto along = [](double room, double length, double overhang, double scrolled) {
        if (!(overhang > 0)) return (room - length) / 2;
        return kCanvasInset - std::clamp(scrolled, 0.0, overhang);
    };
    return {QPointF(along(canvas.width(), size.width(), range.width(), scroll.x()),
                    along(canvas.height(), size.height(), range.height(), scroll.y())),
            size};
}

CanvasView CanvasMap::zoomed(const QSizeF& canvas, const QSizeF& framed, const CanvasView& view,
                             double times, QPointF about) {
    if (framed.isEmpty()) return view;
    const double was = view.scale.value_or(fitScale(canvas, framed));
    const double scale =
        std::clamp(was * times, leastScale(canvas, framed), mostScale(canvas, framed));
    const QRectF before = layoutRect(canvas, framed, was, view.scroll);
    // The display pixel under `about` before, and where the preview's corner must go to keep it
    // there; an axis that fits is centred whatever the scroll says.
    const QPointF pixel = (about - before.topLeft()) / was;
    const QPointF corner = about - pixel * scale;
    const QSizeF range = scrollRange(canvas, framed, scale);
    const QPointF scroll(std::clamp(kCanvasInset - corner.x(), 0.0, range.width()),
                         std::clamp(kCanvasInset - corner.y(), 0.0, range.height()));
    return {scale, scroll};
}

CanvasMap CanvasMap::make(const ShotStyle& style, const QRectF& crop, double factor,
                          const QSizeF& canvas, const CanvasView& view) {
    CanvasMap map{crop, factor, borderPx(style, crop.size(), factor), {}};
    const QSizeF framed = map.beautifiedSize();
    map.fit =
        layoutRect(canvas, framed, view.scale.value_or(fitScale(canvas, framed)), view.scroll);
    return map;
}

double CanvasMap::shownScale() const {
    const QSizeF framed = beautifiedSize();
    return framed.width() > 0 ? fit.width() / framed.width() : 1;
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
