#include "ImageFilters.h"

#include "LineBox.h"
#include "PictureBands.h"
#include "ScaleBilinear.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace mirvo::platform {

namespace {

// The caller's own premultiplied picture. No copy is made here: a conversion already makes a new
// picture, and an unconverted one still shares the input's pixels until the first write (bits(),
// scanLine()) detaches it, so the input is never touched and never copied twice.
QImage premultipliedCopy(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A cv::Mat over the QImage's own pixels (no copy); byte order B, G, R, A on little endian.
cv::Mat view(QImage& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC4, image.bits(),
                   static_cast<std::size_t>(image.bytesPerLine()));
}
cv::Mat constView(const QImage& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                   static_cast<std::size_t>(image.bytesPerLine()));
}

// Makes `out` a premultiplied picture of `size` that no other picture shares, keeping its pixels
// (not their values) where it already is one. Memory touched for the first time costs more than
// a blur's arithmetic on it.
void reuse(QImage& out, QSize size) {
    if (out.size() != size || out.format() != QImage::Format_ARGB32_Premultiplied ||
        !out.isDetached())
        out = QImage(size, QImage::Format_ARGB32_Premultiplied);
}

// One pass of the zoom blur: `to` = (`from` + `from` enlarged by `scale` about (cx, cy)) / 2, in
// strips of rows, so that the enlarged copy is averaged in while still in the cache instead of
// going through memory as a whole picture.
void averageWithEnlarged(const QImage& from, double scale, double cx, double cy, QImage& to) {
    constexpr int kStripRows = 32;
    const cv::Mat src = constView(from);
    cv::Mat dst = view(to);
    inBands(from.height(), std::int64_t{from.width()} * from.height(), [&](int first, int last) {
        cv::Mat strip(kStripRows, from.width(), CV_8UC4);
        for (int y0 = first; y0 < last; y0 += kStripRows) {
            const int rows = std::min(kStripRows, last - y0);
            // enlarged(p) = from(c + (p − c) / scale), its rows from y0 on.
            const ScaleMap map{scale, scale, cx * (1 - scale), cy * (1 - scale) - y0};
            scaleBilinear(from.constBits(), from.bytesPerLine(), from.width(), from.height(),
                          strip.ptr(), static_cast<std::ptrdiff_t>(strip.step), strip.cols, rows,
                          map);
            cv::addWeighted(src.rowRange(y0, y0 + rows), 0.5, strip.rowRange(0, rows), 0.5, 0,
                            dst.rowRange(y0, y0 + rows));
        }
    });
}

}  // namespace

QImage gaussianBlur(const QImage& image, double sigma) {
    if (!(sigma > 0) || image.isNull()) return image;
    QImage out = premultipliedCopy(image);
    cv::Mat pixels = view(out);
    // Premultiplied pixels blur correctly channel by channel. The kernel reaches 3 sigma.
    const int radius = static_cast<int>(std::ceil(3 * sigma));
    cv::GaussianBlur(pixels, pixels, cv::Size(2 * radius + 1, 2 * radius + 1), sigma, sigma,
                     cv::BORDER_REPLICATE);
    return out;
}

QImage motionBlur(const QImage& image, double radius, double angle) {
    QImage out;
    motionBlur(image, radius, angle, out);
    return out;
}

void motionBlur(const QImage& image, double radius, double angle, QImage& out) {
    if (!(radius >= 0.5) || image.isNull()) {
        out = image;
        return;
    }
    const QImage src = premultipliedCopy(image);
    reuse(out, src.size());  // after `src`: an `out` sharing the input's pixels is not reused
    cv::Mat pixels = view(out);
    // A box along the motion, 2·radius + 1 pixels long, made of running sums (cost independent of
    // the radius). Motion along an axis is a box along it.
    const int length = 2 * static_cast<int>(std::lround(radius)) + 1;
    const double degrees = angle * 180 / M_PI;
    const double offAxis = std::abs(std::remainder(degrees, 90.0));
    if (offAxis < 0.5) {
        const bool horizontal = std::abs(std::remainder(degrees, 180.0)) < 45;
        cv::blur(constView(src), pixels, horizontal ? cv::Size(length, 1) : cv::Size(1, length),
                 cv::Point(-1, -1), cv::BORDER_REPLICATE);
        return;
    }
    // Otherwise along the line through each pixel, stepping a whole pixel along the axis the
    // motion is closer to, and covering the same stretch of the line: (2·radius + 1)·|cos| of
    // that axis. Turning the picture (an interpolating warp there and back) cost ten times as
    // much.
    const double ux = std::cos(angle), uy = -std::sin(angle);  // picture y grows downwards
    const double half = length / 2 + 0.5;
    const bool across = std::abs(ux) > std::abs(uy);
    lineBox(src.constBits(), src.bytesPerLine(), out.bits(), out.bytesPerLine(), out.width(),
            out.height(), across ? uy / ux : ux / uy, half * std::max(std::abs(ux), std::abs(uy)),
            across);
}

QImage zoomBlur(const QImage& image, QPointF center, double amount) {
    QImage out;
    zoomBlur(image, center, amount, out);
    return out;
}

void zoomBlur(const QImage& image, QPointF center, double amount, QImage& out) {
    if (!(amount >= 0.5) || image.isNull()) {
        out = image;
        return;
    }
    const QImage src = premultipliedCopy(image);
    reuse(out, src.size());
    // The average of copies enlarged about the centre, the largest moving the farthest corner by
    // `amount` pixels. Built by doubling: each pass averages the picture so far with a copy of
    // itself enlarged by the next power of the step, so n passes give 2^n copies (scales
    // step^0 … step^(2^n − 1)) for n warps instead of 2^n.
    const double w = src.width(), h = src.height();
    const double cx = center.x(), cy = center.y();
    const double reach = std::max({std::hypot(cx, cy), std::hypot(w - cx, cy),
                                   std::hypot(cx, h - cy), std::hypot(w - cx, h - cy), 1.0});
    const int passes = std::clamp(static_cast<int>(std::ceil(std::log2(amount + 1))), 1, 5);
    const int copies = 1 << passes;
    const double step = std::pow(1 + amount / reach, 1.0 / (copies - 1));
    // The passes go back and forth between `out` and a picture kept for the next call (as `out`
    // is by a caller that keeps it), the last into `out`. The first reads the picture itself.
    thread_local QImage other;
    if (passes > 1) reuse(other, src.size());
    QImage* into = passes % 2 ? &out : &other;
    const QImage* sofar = &src;
    double scale = step;
    for (int pass = 0; pass < passes; ++pass, scale *= scale) {
        averageWithEnlarged(*sofar, scale, cx, cy, *into);
        sofar = into;
        into = into == &out ? &other : &out;
    }
}

void drawScaled(const QImage& source, const QTransform& transform, QImage& destination,
                const QRect& clip) {
    const QRect area = clip.intersected(destination.rect());
    if (area.isEmpty() || source.isNull()) return;
    const QImage src = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double sx = transform.m11(), sy = transform.m22();
    const double tx = transform.dx(), ty = transform.dy();
    if (!(sx > 0) || !(sy > 0)) return;

    // Downscaling: halve by exact 2×2 averages (OpenCV's fast path) while the scale is at most a
    // half, so that the bilinear resampling placing the result precisely never skips source
    // pixels.
    int step = 1;  // source pixels per halved pixel
    while (sx * step <= 0.5 && sy * step <= 0.5 && 2 * step <= src.width() &&
           2 * step <= src.height())
        step *= 2;

    // The part of the source that lands in the area, with a pixel of margin for interpolation,
    // widened to whole blocks of the halving on the source's own grid: a picture drawn in pieces
    // (clip by clip) then comes out exactly as when drawn at once.
    auto bound = [](double v, int limit) {
        return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit)));
    };
    auto blocksFrom = [&](double v, int limit) {
        return bound(std::floor(v / step), limit / step) * step;
    };
    auto blocksTo = [&](double v, int limit) {
        return bound(std::ceil(v / step), limit / step) * step;
    };
    // An area wholly beyond the source still gets the nearest block of its edge, which repeats.
    const int lastX = (src.width() / step - 1) * step, lastY = (src.height() / step - 1) * step;
    const int x0 =
        std::min(blocksFrom(std::floor((area.left() - tx) / sx) - 1, src.width()), lastX);
    const int y0 =
        std::min(blocksFrom(std::floor((area.top() - ty) / sy) - 1, src.height()), lastY);
    const int x1 = std::max(
        blocksTo(std::ceil((area.left() + area.width() - tx) / sx) + 1, src.width()), x0 + step);
    const int y1 = std::max(
        blocksTo(std::ceil((area.top() + area.height() - ty) / sy) + 1, src.height()), y0 + step);
    const cv::Mat part = constView(src)(cv::Rect(x0, y0, x1 - x0, y1 - y0));

    cv::Mat prepared = part;
    for (int s = 1; s < step; s *= 2) {
        cv::Mat half;
        cv::resize(prepared, half, cv::Size(prepared.cols / 2, prepared.rows / 2), 0, 0,
                   cv::INTER_AREA);
        prepared = half;
    }
    const double fx = step, fy = step;  // part pixels per prepared pixel
    // The resampler (like OpenCV) puts pixel centres at whole coordinates, Qt at pixel edges: a
    // prepared centre q maps to the destination centre ((q + 0.5) f + x0) s + t − 0.5, relative to
    // the area.
    const double px = fx * sx, py = fy * sy;
    const double ox = 0.5 * px + x0 * sx + tx - 0.5 - area.left();
    const double oy = 0.5 * py + y0 * sy + ty - 0.5 - area.top();
    cv::Mat dst = view(destination)(cv::Rect(area.x(), area.y(), area.width(), area.height()));
    scaleBilinear(prepared.ptr(), static_cast<std::ptrdiff_t>(prepared.step), prepared.cols,
                  prepared.rows, dst.ptr(), static_cast<std::ptrdiff_t>(dst.step), dst.cols,
                  dst.rows, ScaleMap{px, py, ox, oy});
}

QImage blendWithMask(const QImage& input, const QImage& background, const QImage& mask) {
    QImage out = premultipliedCopy(background);
    const QImage in = input.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage m = mask.convertToFormat(QImage::Format_Grayscale8);
    if (in.size() != out.size() || m.size() != out.size()) return out;
    for (int y = 0; y < out.height(); ++y) {
        auto* o = reinterpret_cast<uchar*>(out.scanLine(y));
        const uchar* a = in.constScanLine(y);
        const uchar* k = m.constScanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            const int w = k[x];
            for (int c = 0; c < 4; ++c) {
                const int v = (a[4 * x + c] * w + o[4 * x + c] * (255 - w) + 127) / 255;
                o[4 * x + c] = static_cast<uchar>(v);
            }
        }
    }
    return out;
}

QColor areaAverage(const QImage& image) {
    if (image.isNull()) return QColor(0, 0, 0, 0);
    const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const cv::Scalar mean = cv::mean(constView(src));
    return QColor(static_cast<int>(std::lround(mean[2])), static_cast<int>(std::lround(mean[1])),
                  static_cast<int>(std::lround(mean[0])), static_cast<int>(std::lround(mean[3])));
}

namespace {
// Applies f(r, g, b) on unpremultiplied channels in 0..1 and writes the result back.
template <class F>
QImage mapColors(const QImage& image, F f) {
    // scanLine() detaches a picture still shared with the input.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            double r = qRed(line[x]) / 255.0, g = qGreen(line[x]) / 255.0,
                   b = qBlue(line[x]) / 255.0;
            f(r, g, b);
            auto to8 = [](double v) {
                return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
            };
            line[x] = qRgba(to8(r), to8(g), to8(b), qAlpha(line[x]));
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
constexpr double kLumaR = 0.2126, kLumaG = 0.7152, kLumaB = 0.0722;
}  // namespace

QImage colorControls(const QImage& image, double saturation, double contrast, double brightness) {
    return mapColors(image, [&](double& r, double& g, double& b) {
        const double luma = kLumaR * r + kLumaG * g + kLumaB * b;
        r = luma + (r - luma) * saturation;
        g = luma + (g - luma) * saturation;
        b = luma + (b - luma) * saturation;
        r = (r - 0.5) * contrast + 0.5 + brightness;
        g = (g - 0.5) * contrast + 0.5 + brightness;
        b = (b - 0.5) * contrast + 0.5 + brightness;
    });
}

QImage vibrance(const QImage& image, double amount) {
    return mapColors(image, [&](double& r, double& g, double& b) {
        const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
        const double saturation = hi > 0 ? (hi - lo) / hi : 0;
        const double gain = 1 + amount * (1 - saturation);
        const double luma = kLumaR * r + kLumaG * g + kLumaB * b;
        r = luma + (r - luma) * gain;
        g = luma + (g - luma) * gain;
        b = luma + (b - luma) * gain;
    });
}

}  // namespace mirvo::platform
