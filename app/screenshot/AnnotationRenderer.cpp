#include "app/screenshot/AnnotationRenderer.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/ReusedImages.h"
#include "render/BackgroundRenderer.h"
#include "render/Fonts.h"

namespace mirvo::app::AnnotationRenderer {

namespace {

constexpr double kSpotlightCorner = 12;
constexpr double kSpotlightDim = 0.5;
constexpr double kHighlightAlpha = 0.4;
constexpr double kTextOutlineAlpha = 0.6;
constexpr double kTextOutlineShare = 0.025;  // of the font size
constexpr double kBadgeRadius = 3.6;         // base line widths
constexpr double kTextSize = 7;              // line widths
// 96 dots an inch: lettering sized in pixels comes out at that many pixels.
constexpr int kDotsPerMetre = 3780;

// The text after the first character read as one hexadecimal number; absent when any of it is
// not a hexadecimal digit (a mark's colour is then black). Sixteen digits at most, as a 64-bit
// number holds; only the low 24 bits make the colour.
std::optional<std::uint64_t> readHex(const QString& colorHex) {
    const QString digits = colorHex.mid(1);
    if (digits.isEmpty() || digits.size() > 16) return std::nullopt;
    std::uint64_t value = 0;
    for (const QChar c : digits) {
        const int d = c.isDigit()                                      ? c.unicode() - '0'
                      : c >= QLatin1Char('a') && c <= QLatin1Char('f') ? c.unicode() - 'a' + 10
                      : c >= QLatin1Char('A') && c <= QLatin1Char('F') ? c.unicode() - 'A' + 10
                                                                       : -1;
        if (d < 0 || c.unicode() > 127) return std::nullopt;
        value = value << 4 | std::uint64_t(d);
    }
    return value;
}

QColor markColor(const QString& colorHex, double alpha) {
    // The renderer's one colour rule, for the strings both read alike.
    if (readHex(colorHex)) return BackgroundRenderer::color(colorHex.toStdString(), alpha);
    QColor black(Qt::black);
    black.setAlphaF(float(alpha));
    return black;
}

// A bold system-face font of `pixelSize` on whatever the painter draws into: a picture's own
// resolution (a PNG read back may say 144 dpi) must not change the size of lettering.
QFont boldFont(const QPainter& painter, double pixelSize) {
    QFont font = Fonts::font(Fonts::Design::system, pixelSize, QFont::Bold);
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    font.setPointSizeF(pixelSize * 72.0 / (dpi > 0 ? dpi : 96));
    return font;
}

void drawArrow(QPainter& p, QPointF s, QPointF e, double lw) {
    p.drawLine(s, e);
    const double theta = std::atan2(e.y() - s.y(), e.x() - s.x());
    const double barb = 4.5 * lw;
    for (const double turn : {-0.5, 0.5}) {
        const double phi = theta + std::numbers::pi + turn;
        p.drawLine(e, e + barb * QPointF(std::cos(phi), std::sin(phi)));
    }
}

void drawPen(QPainter& p, const std::vector<QPointF>& points) {
    if (points.empty()) return;
    if (points.size() == 1) {
        // A round dot of the line's width: a zero-length line with round caps.
        p.drawPoint(points[0]);
        return;
    }
    QPainterPath path(points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// The badge's soft shadow: a black disc blurred (Gaussian, sigma half the blur radius) and put
// half a base line width below the badge. The disc is several sigmas wide, so across its edge the
// blur is the one of a straight edge, the normal distribution's tail: a radial gradient draws it
// without blurring a picture (whose thread pool costs more than all the badges' pixels).
void drawBadgeShadow(QPainter& p, QPointF centre, double radius, double base) {
    constexpr double kShadowAlpha = 0.35;
    const double sigma = 1.5 * base / 2;
    const double reach = radius + 3 * sigma;
    QRadialGradient shade(centre + QPointF(0, 0.5 * base), reach);
    shade.setColorAt(0, QColor(0, 0, 0, int(std::lround(kShadowAlpha * 255))));
    for (double k = -3; k <= 3; k += 0.5) {
        const double at = (radius + k * sigma) / reach;
        if (at <= 0) continue;
        const double alpha = kShadowAlpha * 0.5 * std::erfc(k / std::numbers::sqrt2);
        shade.setColorAt(at, QColor(0, 0, 0, int(std::lround(alpha * 255))));
    }
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawEllipse(shade.center(), reach, reach);
    p.restore();
}

void drawBadge(QPainter& p, const Annotation& mark, double base) {
    const double radius = kBadgeRadius * base * mark.width;
    drawBadgeShadow(p, mark.start, radius, base);
    p.setPen(Qt::NoPen);
    p.setBrush(markColor(mark.colorHex, 1));
    p.drawEllipse(mark.start, radius, radius);

    const QFont font = boldFont(p, 1.15 * radius);
    const QFontMetricsF metrics(font, p.device());
    const QString label = QString::number(mark.number);
    const double w = metrics.horizontalAdvance(label);
    const QPointF baseline(mark.start.x() - w / 2,
                           mark.start.y() + (metrics.ascent() - metrics.descent()) / 2);
    p.setFont(font);
    p.setPen(luminance(mark.colorHex) <= 0.6 ? Qt::white : Qt::black);
    p.drawText(baseline, label);
}

// The closed contours of a path, each a path of its own.
std::vector<QPainterPath> contours(const QPainterPath& path) {
    std::vector<QPainterPath> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo() || out.empty()) {
            out.emplace_back(QPointF(e.x, e.y));
        } else if (e.isLineTo()) {
            out.back().lineTo(e.x, e.y);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const QPainterPath::Element c = path.elementAt(i + 1), to = path.elementAt(i + 2);
            out.back().cubicTo(QPointF(e.x, e.y), QPointF(c.x, c.y), QPointF(to.x, to.y));
            i += 2;
        }
    }
    return out;
}

// The lettering of a text mark drawn `lw` wide, as drawn with `painter`, in picture pixels.
QPainterPath labelPath(const QPainter& painter, const Annotation& mark, double lw) {
    const double size = kTextSize * lw;
    const QFont font = boldFont(painter, size);
    QPainterPath path;
    path.addText(QPointF(0, 0), font, mark.text);
    // A path's glyphs are laid out at the screen's resolution, not the picture's: bring them to
    // the picture's, then hang the line below its anchor (baseline one font size down).
    const double fit =
        QFontMetricsF(font, painter.device()).ascent() / QFontMetricsF(font).ascent();
    return QTransform::fromScale(fit, fit).map(path).translated(mark.start + QPointF(0, size));
}

// Where a label's outline reaches around its lettering.
double labelOutline(double lw) {
    return kTextOutlineShare * kTextSize * lw;
}

void drawLabel(QPainter& p, const Annotation& mark, double lw) {
    if (mark.text.isEmpty()) return;
    const QPainterPath path = labelPath(p, mark, lw);
    p.fillPath(path, markColor(mark.colorHex, 1));

    // The outline, opaque into a layer of its own and laid over at its alpha: the rasterizer
    // strokes an opaque pen at half the cost of a translucent one, and contour by contour faster
    // than the whole outline at once (its time grows much faster than the outline's size).
    const double outline = labelOutline(lw);
    const QRect area = path.boundingRect()
                           .adjusted(-outline - 1, -outline - 1, outline + 1, outline + 1)
                           .toAlignedRect();
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return;
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.translate(-area.topLeft());
        const QPen pen(Qt::black, outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        for (const QPainterPath& contour : contours(path)) lp.strokePath(contour, pen);
    }
    p.save();
    p.setOpacity(kTextOutlineAlpha);
    p.drawImage(area.topLeft(), layer);
    p.restore();
}

// Dims everything outside the spotlights once: the even-odd fill of the whole picture and every
// spotlight leaves each spotlight clear, and an overlap of two (three edges) dimmed again. Away
// from the spotlights the fill is one plain rectangle fill: the rasterizer's antialiased path
// over a whole screenshot costs more than every other mark together.
void dimAroundSpotlights(QImage& canvas, const std::vector<Annotation>& marks) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(QRectF(canvas.rect()));
    QRegion near;
    for (const Annotation& mark : marks) {
        if (mark.kind != Annotation::Kind::spotlight) continue;
        path.addRoundedRect(mark.rect(), kSpotlightCorner, kSpotlightCorner);
        near += mark.rect().toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    if (near.isEmpty()) return;
    near &= canvas.rect();
    const QColor dim(0, 0, 0, int(std::lround(kSpotlightDim * 255)));
    QPainter p(&canvas);
    for (const QRect& part : QRegion(canvas.rect()) - near) p.fillRect(part, dim);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRegion(near);
    p.fillPath(path, dim);
}

// Each blur mark pixelates its rectangle of the unmarked `work` into `canvas`, so that
// overlapping blurs do not compound. False as soon as one cannot be pixelated.
bool pixelateBlurs(const QImage& work, QImage& canvas, const std::vector<Annotation>& marks,
                   Pixelator pixelate) {
    const QRectF whole(work.rect());
    for (const Annotation& mark : marks) {
        if (mark.kind != Annotation::Kind::blur) continue;
        const QRectF r = mark.rect().intersected(whole);
        if (r.width() <= 2 || r.height() <= 2) continue;
        const double cell = std::max({8.0, r.width() / 14, r.height() / 14});
        const QSize cells(std::max(1, int(r.width() / cell)), std::max(1, int(r.height() / cell)));
        if (!pixelate(work, r.toAlignedRect(), cells, canvas)) return false;
    }
    return true;
}

// The working bitmaps of this thread: the one handed out last time is drawn into again once its
// holder has let it go, so that an editor copying again and again does not pay a page fault for
// each page of a new picture. Screen-sized pictures only: a tall stitch's would stay held for
// nothing.
constexpr qint64 kKeptPixelsAtMost = 12'000'000;
platform::ReusedImages& keptBitmaps() {
    thread_local platform::ReusedImages kept(1);
    return kept;
}

QImage workingBitmap(QSize size) {
    if (qint64(size.width()) * size.height() > kKeptPixelsAtMost)
        return QImage(size, QImage::Format_ARGB32_Premultiplied);
    return keptBitmaps().take(size.width(), size.height(), QImage::Format_ARGB32_Premultiplied);
}

// Hands the finished bitmap out, keeping a share of it for the next workingBitmap().
QImage handOut(const QImage& canvas) {
    if (qint64(canvas.width()) * canvas.height() > kKeptPixelsAtMost) return canvas;
    return keptBitmaps().handOut(canvas);
}

}  // namespace

double lineHeight(double width, double height) {
    return std::min(width, height);
}

double baseLineWidth(double lineHeight) {
    return std::max(lineHeight / 260, 4.0);
}

QImage flatten(const QImage& base, const std::vector<Annotation>& annotations,
               const std::optional<QRectF>& crop, std::optional<double> lineWidth,
               Pixelator pixelate) {
    QImage work = base;
    const std::vector<Annotation>* marks = &annotations;
    std::vector<Annotation> shifted;
    if (crop) {
        const QRect kept = crop->toAlignedRect().intersected(base.rect());
        if (kept.width() >= 1 && kept.height() >= 1) {
            const QImage cut = base.copy(kept);
            if (!cut.isNull()) {
                work = cut;
                shifted.reserve(annotations.size());
                for (const Annotation& mark : annotations)
                    shifted.push_back(mark.translated(-QPointF(kept.topLeft())));
                marks = &shifted;
            }
        }
    }

    // The working bitmap is a picture of its own (not one sharing `work`'s pixels), so that every
    // blur can still read the unmarked picture.
    QImage canvas = workingBitmap(work.size());
    if (canvas.isNull()) return {};
    if (work.format() == QImage::Format_ARGB32_Premultiplied) {
        const auto bytes = std::size_t(std::min(canvas.bytesPerLine(), work.bytesPerLine()));
        for (int y = 0; y < work.height(); ++y)
            std::memcpy(canvas.scanLine(y), work.constScanLine(y), bytes);
    } else {
        QPainter p(&canvas);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, work);
    }
    // Lettering is sized in pixels; the picture's own resolution must not scale it.
    canvas.setDotsPerMeterX(kDotsPerMetre);
    canvas.setDotsPerMeterY(kDotsPerMetre);

    // A picture with a blur left out would show what the user hid: none is better.
    if (!pixelateBlurs(work, canvas, *marks, pixelate)) return {};
    dimAroundSpotlights(canvas, *marks);
    QPainter p(&canvas);
    draw(*marks, p, lineWidth.value_or(baseLineWidth(lineHeight(canvas.width(), canvas.height()))));
    p.end();
    return handOut(canvas);
}

void draw(const std::vector<Annotation>& annotations, QPainter& painter, double baseLineWidth) {
    using Kind = Annotation::Kind;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Annotation& mark : annotations) {
        const double lw = baseLineWidth * mark.width;
        const QColor colour = markColor(mark.colorHex, 1);
        painter.setPen(QPen(colour, lw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        const QRectF rect = QRectF(mark.start, mark.end).normalized();
        switch (mark.kind) {
            case Kind::arrow:
                drawArrow(painter, mark.start, mark.end, lw);
                break;
            case Kind::line:
                painter.drawLine(mark.start, mark.end);
                break;
            case Kind::box:
                painter.drawRoundedRect(rect, lw, lw);
                break;
            case Kind::ellipse:
                painter.drawEllipse(rect);
                break;
            case Kind::highlight: {
                painter.save();
                painter.setCompositionMode(QPainter::CompositionMode_Multiply);
                QColor tint = colour;
                tint.setAlphaF(float(kHighlightAlpha));
                painter.fillRect(rect, tint);
                painter.restore();
                break;
            }
            case Kind::pen:
                drawPen(painter, mark.points);
                break;
            case Kind::blur:
            case Kind::spotlight:
                break;
            case Kind::badge:
                drawBadge(painter, mark, baseLineWidth);
                break;
            case Kind::text:
                drawLabel(painter, mark, lw);
                break;
        }
    }
    painter.restore();
}

QRectF labelRect(const Annotation& mark, double baseLineWidth) {
    if (mark.text.isEmpty()) return {mark.start, QSizeF(0, 0)};
    // Measured on a picture of the resolution flatten() draws at.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    device.setDotsPerMeterX(kDotsPerMetre);
    device.setDotsPerMeterY(kDotsPerMetre);
    const QPainter painter(&device);
    const double lw = baseLineWidth * mark.width;
    const double outline = labelOutline(lw);
    return labelPath(painter, mark, lw)
        .boundingRect()
        .adjusted(-outline, -outline, outline, outline);
}

double luminance(const QString& colorHex) {
    const std::uint64_t value = readHex(colorHex).value_or(0);
    return 0.299 * double((value >> 16) & 0xFF) / 255.0 +
           0.587 * double((value >> 8) & 0xFF) / 255.0 + 0.114 * double(value & 0xFF) / 255.0;
}

QByteArray pngData(const QImage& image, double scale) {
    if (image.isNull()) return {};
    QImage tagged = image;
    // The picture shows at its size in points: 72 dots an inch for each point of it.
    const int dotsPerMetre = int(std::lround(72 * std::max(scale, 1.0) / 0.0254));
    tagged.setDotsPerMeterX(dotsPerMetre);
    tagged.setDotsPerMeterY(dotsPerMetre);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(tagged)) return {};
    return bytes;
}

}  // namespace mirvo::app::AnnotationRenderer
