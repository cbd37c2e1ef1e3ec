#include "platform/ImageFilters.h"
#include "platform/ScaleBilinear.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

using namespace mirvo::platform;

QImage solid(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

TEST(ImageFilters, GaussianBlurSpreadsAndKeepsEdges) {
    QImage image = solid(41, 41, qRgba(0, 0, 0, 0));
    image.setPixel(20, 20, qRgba(255, 255, 255, 255));
    const QImage blurred = gaussianBlur(image, 2.0);
    // The peak spreads symmetrically and its total is kept (about 1/(2π σ²) at the centre).
    EXPECT_NEAR(qAlpha(blurred.pixel(20, 20)), 255.0 / (2 * 3.14159 * 4), 2);
    EXPECT_EQ(qAlpha(blurred.pixel(18, 20)), qAlpha(blurred.pixel(22, 20)));
    EXPECT_EQ(qAlpha(blurred.pixel(20, 17)), qAlpha(blurred.pixel(20, 23)));
    EXPECT_EQ(qAlpha(blurred.pixel(0, 0)), 0);
    // An opaque picture stays opaque to its very edge: the border repeats, it does not fade.
    const QImage opaque = solid(30, 30, qRgba(10, 20, 30, 255));
    EXPECT_EQ(gaussianBlur(opaque, 5.0).pixel(0, 0), opaque.pixel(0, 0));
    EXPECT_EQ(gaussianBlur(opaque, 0).pixel(3, 3), opaque.pixel(3, 3));
}

TEST(ImageFilters, MotionBlurFollowsItsDirection) {
    QImage image = solid(41, 41, qRgba(0, 0, 0, 255));
    image.setPixel(20, 20, qRgba(255, 255, 255, 255));
    const QImage horizontal = motionBlur(image, 6, 0);
    EXPECT_GT(qRed(horizontal.pixel(25, 20)), 0);
    EXPECT_EQ(qRed(horizontal.pixel(20, 25)), 0);
    const QImage vertical = motionBlur(image, 6, M_PI / 2);
    EXPECT_GT(qRed(vertical.pixel(20, 15)), 0);
    EXPECT_EQ(qRed(vertical.pixel(15, 20)), 0);
    // Up and to the right on screen (45°, y up): the streak runs along that diagonal only.
    const QImage diagonal = motionBlur(image, 6, M_PI / 4);
    EXPECT_GT(qRed(diagonal.pixel(24, 16)), 0);
    EXPECT_GT(qRed(diagonal.pixel(16, 24)), 0);
    EXPECT_EQ(qRed(diagonal.pixel(24, 24)), 0);
    EXPECT_EQ(qRed(diagonal.pixel(16, 16)), 0);
    EXPECT_EQ(motionBlur(image, 0.4, 0), image);
}

// The motion blur as it was first written: the picture turned so the motion runs along x, a box
// along x, and turned back. Kept as the look the faster blur must keep.
QImage turnedMotionBlur(const QImage& image, double radius, double angle) {
    QImage out = image.copy();
    cv::Mat pixels(out.height(), out.width(), CV_8UC4, out.bits(),
                   static_cast<std::size_t>(out.bytesPerLine()));
    const int length = 2 * static_cast<int>(std::lround(radius)) + 1;
    const double degrees = angle * 180 / M_PI;
    const cv::Point2f centre(pixels.cols / 2.0f, pixels.rows / 2.0f);
    cv::Mat turn = cv::getRotationMatrix2D(centre, -degrees, 1.0);
    const cv::Rect2f box =
        cv::RotatedRect(centre, pixels.size(), static_cast<float>(-degrees)).boundingRect2f();
    const cv::Size turnedSize(static_cast<int>(std::ceil(box.width)) + 2,
                              static_cast<int>(std::ceil(box.height)) + 2);
    turn.at<double>(0, 2) += turnedSize.width / 2.0 - centre.x;
    turn.at<double>(1, 2) += turnedSize.height / 2.0 - centre.y;
    cv::Mat turned;
    cv::warpAffine(pixels, turned, turn, turnedSize, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    cv::blur(turned, turned, cv::Size(length, 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    cv::warpAffine(turned, pixels, turn, pixels.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_REPLICATE);
    return out;
}

// The mean along the line itself, sampled finely, each sample interpolated between the four
// pixels around it and held to the picture: what either blur approximates.
QImage directMotionBlur(const QImage& image, double radius, double angle) {
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    const double ux = std::cos(angle), uy = -std::sin(angle);
    const double half = std::lround(radius) + 0.5;
    const int steps = static_cast<int>(std::ceil(half * 8));
    auto pixel = [&](int x, int y) {
        return image.constScanLine(std::clamp(y, 0, image.height() - 1)) +
               4 * std::clamp(x, 0, image.width() - 1);
    };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            double sum[4] = {};
            for (int i = -steps; i < steps; ++i) {
                const double t = (i + 0.5) * half / steps;
                const double px = std::clamp(x + t * ux, 0.0, image.width() - 1.0);
                const double py = std::clamp(y + t * uy, 0.0, image.height() - 1.0);
                const int x0 = static_cast<int>(px), y0 = static_cast<int>(py);
                const double fx = px - x0, fy = py - y0;
                const uchar *a = pixel(x0, y0), *b = pixel(x0 + 1, y0), *c = pixel(x0, y0 + 1),
                            *d = pixel(x0 + 1, y0 + 1);
                for (int k = 0; k < 4; ++k)
                    sum[k] += (a[k] * (1 - fx) + b[k] * fx) * (1 - fy) +
                              (c[k] * (1 - fx) + d[k] * fx) * fy;
            }
            for (int k = 0; k < 4; ++k)
                out.scanLine(y)[4 * x + k] = static_cast<uchar>(std::lround(sum[k] / (2 * steps)));
        }
    return out;
}

struct Difference {
    double mean = 0;  // per channel
    int max = 0;
};

Difference differenceOf(const QImage& a, const QImage& b) {
    Difference d;
    long total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int i = 0; i < 4 * a.width(); ++i) {
            const int e = std::abs(a.constScanLine(y)[i] - b.constScanLine(y)[i]);
            total += e;
            d.max = std::max(d.max, e);
        }
    d.mean = double(total) / (4.0 * a.width() * a.height());
    return d;
}

// A screen-like picture: 1-pixel stripes both ways, a diagonal edge, blocks of colour, a dot.
QImage blurTestPicture() {
    QImage image(96, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgba(240, 240, 235, 255));
    QPainter p(&image);
    for (int x = 4; x < 40; x += 2) p.fillRect(x, 4, 1, 26, QColor(20, 30, 40));
    for (int y = 34; y < 60; y += 2) p.fillRect(4, y, 36, 1, QColor(200, 40, 30));
    p.fillRect(48, 6, 20, 20, QColor(30, 90, 200));
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(10, 160, 60));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({{50, 60}, {92, 30}, {92, 60}}));
    p.fillRect(80, 8, 2, 2, Qt::black);
    return image;
}

// The blur made of running sums along the line keeps the look of the one that turned the picture,
// in every direction and length, up to the picture's edges, which stay opaque.
TEST(ImageFilters, MotionBlurKeepsTheTurnedBlursLook) {
    struct Case {
        double radius, degrees;
    };
    const Case cases[] = {{2, 10},  {7.3, 23}, {12, 45}, {18, 60},  {5, 100},
                          {9, 135}, {18, 160}, {3, -30}, {14, -68}, {13.7, -23.2}};
    const QImage picture = blurTestPicture();
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "radius " << k.radius << " at " << k.degrees << "°");
        const double angle = k.degrees * M_PI / 180;
        const QImage fast = motionBlur(picture, k.radius, angle);
        const QImage turned = turnedMotionBlur(picture, k.radius, angle);
        const QImage direct = directMotionBlur(picture, k.radius, angle);
        // At least as close to the mean along the line as the turned blur was. Both interpolate
        // twice, so the 1-pixel stripes lose some contrast across the motion; the most (a sixth of
        // a stripe's contrast) where a short blur runs nearly along them.
        const Difference fastToDirect = differenceOf(fast, direct);
        const Difference turnedToDirect = differenceOf(turned, direct);
        EXPECT_LE(fastToDirect.mean, turnedToDirect.mean * 1.1 + 0.1);
        EXPECT_LE(fastToDirect.max, turnedToDirect.max + 4);
        const Difference fastToTurned = differenceOf(fast, turned);
        EXPECT_LT(fastToTurned.mean, k.radius < 3 ? 4.5 : 1.5);
        EXPECT_LE(fastToTurned.max, k.radius < 3 ? 64 : 24);
        for (int y = 0; y < fast.height(); ++y)
            for (int x = 0; x < fast.width(); ++x)
                ASSERT_EQ(qAlpha(fast.pixel(x, y)), 255) << x << ", " << y;
    }
}

TEST(ImageFilters, ZoomBlurStreaksAwayFromTheCentre) {
    QImage image = solid(101, 101, qRgba(0, 0, 0, 255));
    QPainter(&image).fillRect(80, 48, 4, 4, Qt::white);  // a dot right of the centre
    const QImage blurred = zoomBlur(image, {50, 50}, 8);
    // The dot smears along the ray from the centre, not across it.
    EXPECT_GT(qRed(blurred.pixel(86, 50)), 0);
    EXPECT_EQ(qRed(blurred.pixel(82, 60)), 0);
    EXPECT_EQ(blurred.pixel(50, 50), image.pixel(50, 50));
    EXPECT_EQ(zoomBlur(image, {50, 50}, 0.2), image);
}

// The zoom blur done strip by strip, in bands, comes out as the doubling done on whole pictures:
// each pass the picture so far averaged with a copy of it enlarged about the centre.
TEST(ImageFilters, ZoomBlurInStripsMatchesWholePasses) {
    struct Case {
        int w, h;
        double cx, cy, amount;
    };
    const Case cases[] = {{90, 70, 45, 35, 8},
                          {700, 400, 350, 200, 3.6},
                          {700, 400, 210.25, 330.5, 6},
                          {700, 400, -20.5, 10, 1},
                          {300, 41, 150, 20.5, 2.5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.w << "x" << k.h << " amount " << k.amount);
        QImage picture(k.w, k.h, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < k.h; ++y)
            for (int x = 0; x < k.w; ++x)
                picture.setPixel(x, y, qRgba((x * 7) % 256, (y * 13) % 256, (x ^ y) % 256, 255));
        QImage whole = picture.copy();
        cv::Mat pixels(k.h, k.w, CV_8UC4, whole.bits(), whole.bytesPerLine());
        const double reach =
            std::max({std::hypot(k.cx, k.cy), std::hypot(k.w - k.cx, k.cy),
                      std::hypot(k.cx, k.h - k.cy), std::hypot(k.w - k.cx, k.h - k.cy)});
        const int passes = static_cast<int>(std::ceil(std::log2(k.amount + 1)));
        double scale = std::pow(1 + k.amount / reach, 1.0 / ((1 << passes) - 1));
        QImage enlarged(picture.size(), QImage::Format_ARGB32_Premultiplied);
        cv::Mat enlargedPixels(k.h, k.w, CV_8UC4, enlarged.bits(), enlarged.bytesPerLine());
        for (int pass = 0; pass < passes; ++pass, scale *= scale) {
            scaleBilinear(whole.constBits(), whole.bytesPerLine(), k.w, k.h, enlarged.bits(),
                          enlarged.bytesPerLine(), k.w, k.h,
                          {scale, scale, k.cx * (1 - scale), k.cy * (1 - scale)});
            cv::addWeighted(pixels, 0.5, enlargedPixels, 0.5, 0, pixels);
        }
        EXPECT_EQ(zoomBlur(picture, {k.cx, k.cy}, k.amount), whole);
    }
}

TEST(ImageFilters, DrawScaledPlacesAndAveragesExactly) {
    QImage checker(8, 8, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) checker.setPixel(x, y, (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);

    // Identity at an offset copies pixel for pixel and touches nothing outside the clip.
    QImage canvas = solid(20, 20, qRgba(255, 0, 0, 255));
    drawScaled(checker, QTransform::fromTranslate(5, 6), canvas, QRect(5, 6, 8, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(canvas.pixel(5 + x, 6 + y), checker.pixel(x, y));
    EXPECT_EQ(canvas.pixel(4, 6), qRgba(255, 0, 0, 255));
    EXPECT_EQ(canvas.pixel(13, 14), qRgba(255, 0, 0, 255));

    // Halving averages each 2×2 block to mid grey instead of aliasing to black or white.
    QImage half = solid(4, 4, 0);
    drawScaled(checker, QTransform::fromScale(0.5, 0.5), half, half.rect());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_NEAR(qRed(half.pixel(x, y)), 128, 2) << x << "," << y;

    // Doubling keeps the picture's corners where the transform puts them.
    QImage big = solid(16, 16, 0);
    drawScaled(checker, QTransform::fromScale(2, 2), big, big.rect());
    EXPECT_EQ(big.pixel(0, 0), checker.pixel(0, 0));
    EXPECT_EQ(big.pixel(15, 15), checker.pixel(7, 7));
}

// The compositor draws a card piece by piece (its inside straight, its rim through the
// rasterizer); the pieces must meet as if the picture had been drawn at once, halving included.
TEST(ImageFilters, DrawScaledInPiecesMatchesDrawnAtOnce) {
    QImage stripes(301, 203, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, qRgba((x * 37) % 256, (y * 53) % 256, ((x + y) % 7) * 36, 255));
    for (const double scale : {0.9, 0.45, 0.2}) {
        SCOPED_TRACE(scale);
        const QTransform transform(scale, 0, 0, scale, 3.3, 2.6);
        QImage whole = solid(240, 160, 0);
        drawScaled(stripes, transform, whole, whole.rect());
        QImage pieces = solid(240, 160, 0);
        // At the smaller scales the last piece lies wholly beyond the source, where its edge
        // pixels repeat.
        for (const QRect& piece : {QRect(0, 0, 240, 17), QRect(0, 17, 13, 143),
                                   QRect(13, 17, 187, 143), QRect(200, 17, 40, 143)})
            drawScaled(stripes, transform, pieces, piece);
        int worst = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                for (int shift : {0, 8, 16})
                    worst = std::max(worst, std::abs(int((whole.pixel(x, y) >> shift) & 0xFF) -
                                                     int((pieces.pixel(x, y) >> shift) & 0xFF)));
        EXPECT_LE(worst, 1);
    }
}

// Premultiplied ramps that turn back and forth (triangle waves), with alpha from clear to opaque
// and blue always equal to alpha, the brightest a translucent colour can be. No channel changes by
// more than 16 from one pixel to the next, so sampling 1/32 pixel apart moves it by less than 1.
QImage translucentRamps(QSize size) {
    auto wave = [](int t) { return std::abs(t % 510 - 255); };
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int a = wave(3 * x + 7 * y + 60);
            image.setPixel(
                x, y,
                qRgba(wave(5 * x + 9 * y) * a / 255, wave(9 * x + 2 * y + 100) * a / 255, a, a));
        }
    return image;
}

// What the OpenCV warp drew before drawScaled had its own resampler: halved by area averages while
// the scale is at most a half, then warped bilinearly with edges repeated. The halving matches
// drawScaled's only where all of the source is drawn, as in the case below that needs it.
QImage warpedByOpenCv(const QImage& source, double sx, double sy, double tx, double ty,
                      QSize size) {
    cv::Mat src(source.height(), source.width(), CV_8UC4, const_cast<uchar*>(source.constBits()),
                static_cast<std::size_t>(source.bytesPerLine()));
    double fx = 1, fy = 1;
    while (sx * fx <= 0.5 && sy * fy <= 0.5 && src.cols >= 2 && src.rows >= 2) {
        cv::Mat half;
        cv::resize(src, half, cv::Size(src.cols / 2, src.rows / 2), 0, 0, cv::INTER_AREA);
        fx *= double(src.cols) / half.cols;
        fy *= double(src.rows) / half.rows;
        src = half;
    }
    const double px = fx * sx, py = fy * sy;
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    cv::Mat dst(out.height(), out.width(), CV_8UC4, out.bits(),
                static_cast<std::size_t>(out.bytesPerLine()));
    cv::warpAffine(src, dst, cv::Matx23d(px, 0, 0.5 * px + tx - 0.5, 0, py, 0.5 * py + ty - 0.5),
                   dst.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return out;
}

TEST(ImageFilters, DrawScaledMatchesTheAffineWarpWithinOne) {
    struct Case {
        const char* name;
        QSize source, canvas;
        double sx, sy, tx, ty;
        QRect clip;     // empty: the whole canvas
        int tolerance;  // per channel
    };
    const Case cases[] = {
        {"0.9 at a fractional offset", {60, 40}, {64, 48}, 0.9, 0.9, 3.3, 2.6, {}, 1},
        {"1 at a whole offset copies, edges repeated", {60, 40}, {64, 48}, 1, 1, 2, 3, {}, 0},
        {"1 at a fractional offset", {60, 40}, {64, 48}, 1, 1, 2.25, 1.5, {}, 1},
        {"1.7, the source reaching past the canvas",
         {60, 40},
         {64, 48},
         1.7,
         1.7,
         -10.4,
         -6.2,
         {},
         1},
        {"0.6", {60, 40}, {64, 48}, 0.6, 0.6, 4.7, 3.1, {}, 1},
        {"0.3, halved first", {60, 40}, {64, 48}, 0.3, 0.3, 1.5, 2.25, {}, 1},
        {"wider than tall", {60, 40}, {64, 48}, 1.25, 0.8, -2.5, 0.4, {}, 1},
        {"a clip inside the canvas", {60, 40}, {64, 48}, 0.9, 0.9, -4.2, 3.7, {20, 10, 25, 30}, 1},
        {"large enough for bands", {700, 400}, {640, 360}, 0.9, 0.9, 1.3, -2.7, {}, 1},
        // At the pictures' edges, where reading a pixel too far shows under AddressSanitizer.
        {"a one-pixel source enlarged", {1, 1}, {8, 8}, 7, 7, 0.5, 0.5, {}, 0},
        {"a one-pixel source reduced", {1, 1}, {8, 8}, 0.3, 0.3, 2, 2, {}, 0},
        {"the far corner only", {9, 5}, {12, 8}, 0.9, 0.9, 4.6, 3.9, {11, 7, 1, 1}, 1},
        {"the far columns, copied past the source", {9, 5}, {12, 8}, 1, 1, 1, -2, {10, 0, 2, 8}, 0},
        {"a source one pixel high", {9, 1}, {12, 8}, 1.3, 0.9, 0.4, 0.6, {}, 1},
    };
    const QRgb untouched = qRgba(0, 0, 0, 77);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage source = translucentRamps(c.source);
        const QRect clip = c.clip.isEmpty() ? QRect(QPoint(), c.canvas) : c.clip;
        QImage canvas(c.canvas, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(untouched);
        drawScaled(source, QTransform(c.sx, 0, 0, c.sy, c.tx, c.ty), canvas, clip);
        const QImage expected = warpedByOpenCv(source, c.sx, c.sy, c.tx, c.ty, c.canvas);

        int worst = 0, overAlpha = 0, outside = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                const QRgb got = canvas.pixel(x, y);
                if (std::max({qRed(got), qGreen(got), qBlue(got)}) > qAlpha(got)) ++overAlpha;
                if (!clip.contains(x, y)) {
                    outside += got != untouched;
                    continue;
                }
                const QRgb want = expected.pixel(x, y);
                worst = std::max(
                    {worst, std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                     std::abs(qBlue(got) - qBlue(want)), std::abs(qAlpha(got) - qAlpha(want))});
            }
        EXPECT_LE(worst, c.tolerance);
        EXPECT_EQ(overAlpha, 0) << "pixels with a channel above alpha";
        EXPECT_EQ(outside, 0) << "pixels changed outside the clip";
    }
}

TEST(ImageFilters, BlendAverageAndColourControls) {
    const QImage red = solid(4, 4, qRgba(255, 0, 0, 255));
    const QImage blue = solid(4, 4, qRgba(0, 0, 255, 255));
    QImage mask(4, 4, QImage::Format_Grayscale8);
    mask.fill(0);
    mask.setPixel(1, 1, qRgb(255, 255, 255));
    const QImage blended = blendWithMask(red, blue, mask);
    EXPECT_EQ(blended.pixel(1, 1), red.pixel(0, 0));
    EXPECT_EQ(blended.pixel(2, 2), blue.pixel(0, 0));

    QImage halves = solid(2, 1, qRgba(255, 255, 255, 255));
    halves.setPixel(1, 0, qRgba(0, 0, 0, 255));
    const QColor mean = areaAverage(halves);
    EXPECT_NEAR(mean.red(), 128, 1);
    EXPECT_EQ(mean.alpha(), 255);

    const QImage photo = solid(2, 2, qRgba(200, 120, 40, 255));
    EXPECT_EQ(colorControls(photo, 1, 1, 0).pixel(0, 0), photo.pixel(0, 0));
    EXPECT_EQ(vibrance(photo, 0).pixel(0, 0), photo.pixel(0, 0));
    const QColor grey = colorControls(photo, 0, 1, 0).pixel(0, 0);
    EXPECT_EQ(grey.red(), grey.blue());
    const QColor livelier = vibrance(photo, 0.5).pixel(0, 0);
    EXPECT_GT(livelier.red() - livelier.blue(), 200 - 40);
}

// The filters write into the picture they return, never into the one they were given, whether
// that is already premultiplied (shared until written) or has to be converted first.
TEST(ImageFilters, FiltersLeaveTheirInputAlone) {
    struct Case {
        const char* name;
        std::function<QImage(const QImage&)> filter;
    };
    const QImage mask = solid(24, 16, qRgba(128, 128, 128, 255));
    const QImage background = solid(24, 16, qRgba(0, 0, 200, 255));
    const Case cases[] = {
        {"gaussianBlur", [](const QImage& i) { return gaussianBlur(i, 2); }},
        {"motionBlur", [](const QImage& i) { return motionBlur(i, 3, 0.3); }},
        {"zoomBlur", [](const QImage& i) { return zoomBlur(i, QPointF(12, 8), 4); }},
        {"blendWithMask", [&](const QImage& i) { return blendWithMask(background, i, mask); }},
        {"colorControls", [](const QImage& i) { return colorControls(i, 0.2, 1.5, 0.1); }},
        {"vibrance", [](const QImage& i) { return vibrance(i, 1); }},
    };
    for (const QImage::Format format :
         {QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32}) {
        QImage input(24, 16, format);
        for (int y = 0; y < input.height(); ++y)
            for (int x = 0; x < input.width(); ++x)
                input.setPixel(x, y, qRgba(x * 10, y * 15, 90, 255));
        const QImage before = input.copy();
        for (const Case& c : cases) {
            const QImage out = c.filter(input);
            EXPECT_EQ(input, before) << c.name << " format " << format;
            EXPECT_NE(out.convertToFormat(format), before)
                << c.name << " format " << format << " changed nothing";
        }
    }
}

}  // namespace
