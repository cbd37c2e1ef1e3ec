#pragma once
// Where the editor's framed preview lies on its canvas, and the mapping between canvas points
// and picture pixels (full resolution, top-left origin; no axis flips anywhere). Pure values.
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

#include "app/screenshot/ShotComposer.h"

namespace mirvo::app {

// How the canvas shows the framed preview: how large, and how far it is scrolled.
struct CanvasView {
    std::optional<double> scale;  // canvas points per display pixel; none: CanvasMap::fitScale
    QPointF scroll;               // how far the preview has moved left and up, canvas points
    bool operator==(const CanvasView&) const = default;
};

struct CanvasMap {
    QRectF crop;        // the current crop in picture pixels (the whole picture without one)
    double factor = 1;  // display pixels per picture pixel
    double border = 0;  // the look's border around the crop, in display pixels
    QRectF fit;         // where the framed preview is drawn, in canvas points

    // The look's border in display pixels around `crop`: the output's border (its line height,
    // AnnotationRenderer::lineHeight, gives it) scaled to the display copy.
    static double borderPx(const ShotStyle& style, const QSizeF& crop, double factor);
    // The framed preview's size in display pixels.
    static QSizeF beautifiedSize(const QSizeF& crop, double factor, double border);
    // The largest rectangle of `framed`'s shape that fits `canvas` less 12 points on every side,
    // centred; small pictures are enlarged.
    static QRectF fitRect(const QSizeF& canvas, const QSizeF& framed);
    // The scale (canvas points per display pixel) of fitRect; but a picture that would be shown
    // at less than kLeastScale that way (a tall scrolling capture) is fitted to the canvas's
    // width instead, at most at its own size, and scrolled.
    static constexpr double kLeastScale = 0.25;
    static double fitScale(const QSizeF& canvas, const QSizeF& framed);
    // The scales a zoom goes between: down to fitScale, the whole picture, kLeastScale or its own
    // size, whichever is least of the first and the larger of the next two, and the last; up to
    // 8 or fitScale.
    static double leastScale(const QSizeF& canvas, const QSizeF& framed);
    static double mostScale(const QSizeF& canvas, const QSizeF& framed);
    // How far the preview shown at `scale` can be scrolled on each axis: what it and 12 points
    // around it overhang the canvas.
    static QSizeF scrollRange(const QSizeF& canvas, const QSizeF& framed, double scale);
    // Where `framed` lies at `scale`, scrolled by `scroll` (kept within scrollRange): centred on
    // an axis where it fits, else 12 points from the canvas's edge less the scroll.
    static QRectF layoutRect(const QSizeF& canvas, const QSizeF& framed, double scale,
                             QPointF scroll);
    // `view` zoomed by `times` (kept between leastScale and mostScale) about canvas point
    // `about`, which stays over the same pixel wherever the preview can be scrolled so.
    static CanvasView zoomed(const QSizeF& canvas, const QSizeF& framed, const CanvasView& view,
                             double times, QPointF about);
    // All of it for a canvas of `canvas` points.
    static CanvasMap make(const ShotStyle& style, const QRectF& crop, double factor,
                          const QSizeF& canvas, const CanvasView& view = {});

    QSizeF beautifiedSize() const { return beautifiedSize(crop.size(), factor, border); }
    // Canvas points per display pixel.
    double shownScale() const;
    // The picture pixel under canvas point `p`, clamped into the crop (a point on the border
    // lands on the nearest edge).
    QPointF toRaw(QPointF p) const;
    // The canvas point over picture pixel `q`, not clamped.
    QPointF toCanvas(QPointF q) const;
    // Eight canvas points in picture pixels: how near a press must come to grab something.
    double grabTolerance() const;
};

// The picture the canvas works on: at most 1600 pixels wide, to keep drawing fast.
struct DisplayCopy {
    static constexpr int kMaxWidth = 1600;
    QImage image;       // the copy, or the picture itself when it is narrow enough
    double factor = 1;  // the copy's pixels per picture pixel

    static DisplayCopy of(const QImage& picture);
    // `picture` resampled by `factor` (each side at least 1 pixel); null when that fails.
    static QImage downscale(const QImage& picture, double factor);
};

}  // namespace mirvo::app
