#include "platform/ImageFilters.h"

#include <gtest/gtest.h>

#include <QPainter>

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
        for (const QRect& piece :
             {QRect(0, 0, 240, 17), QRect(0, 17, 13, 143), QRect(13, 17, 227, 143)})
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

}  // namespace
