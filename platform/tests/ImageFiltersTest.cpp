#include "platform/ImageFilters.h"

#include <gtest/gtest.h>

namespace {

using namespace mirvo::platform;

TEST(ImageFilters, GaussianBlurSpreadsAndKeepsEdges) {
    QImage image(41, 41, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixel(20, 20, qRgba(255, 255, 255, 255));
    const QImage blurred = gaussianBlur(image, 2.0);
    // The peak spreads symmetrically and its total is kept (about 1/(2π σ²) at the centre).
    EXPECT_NEAR(qAlpha(blurred.pixel(20, 20)), 255.0 / (2 * 3.14159 * 4), 2);
    EXPECT_EQ(qAlpha(blurred.pixel(18, 20)), qAlpha(blurred.pixel(22, 20)));
    EXPECT_EQ(qAlpha(blurred.pixel(20, 17)), qAlpha(blurred.pixel(20, 23)));
    EXPECT_EQ(qAlpha(blurred.pixel(0, 0)), 0);

    // An opaque picture stays opaque to its very edge: the border repeats, it does not fade.
    QImage solid(30, 30, QImage::Format_ARGB32_Premultiplied);
    solid.fill(qRgba(10, 20, 30, 255));
    const QImage kept = gaussianBlur(solid, 5.0);
    EXPECT_EQ(kept.pixel(0, 0), solid.pixel(0, 0));
    EXPECT_EQ(gaussianBlur(solid, 0).pixel(3, 3), solid.pixel(3, 3));
}

}  // namespace
