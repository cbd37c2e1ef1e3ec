// Pixelation of a rectangle: flat blocks of the area's averages, nothing outside it, any source
// format.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/Pixelate.h"

namespace mirvo::platform {
namespace {

TEST(Pixelate, BlocksAreTheAveragesOfTheirCells) {
    // Columns alternate black and white in the left half and are all white in the right half.
    QImage source(8, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            source.setPixel(x, y, x >= 4 || x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    QImage out(8, 4, QImage::Format_ARGB32_Premultiplied);
    out.fill(qRgb(10, 20, 30));
    ASSERT_TRUE(pixelate(source, QRect(0, 1, 8, 2), QSize(2, 1), out));
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(out.pixel(x, 0), qRgb(10, 20, 30)) << "above the rectangle";
        EXPECT_NEAR(qGray(out.pixel(x, 1)), x < 4 ? 128 : 255, 1) << x;
        EXPECT_EQ(out.pixel(x, 2), out.pixel(x, 1)) << "one block high";
        EXPECT_EQ(out.pixel(x, 3), qRgb(10, 20, 30)) << "below it";
    }
}

TEST(Pixelate, KeepsToThePictureAndRefusesAForeignDestination) {
    QImage source(6, 6, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::white);
    QImage out(6, 6, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::black);
    EXPECT_FALSE(pixelate(source, QRect(10, 10, 4, 4), QSize(1, 1), out)) << "wholly outside";
    QImage other(6, 6, QImage::Format_RGB32);
    EXPECT_FALSE(pixelate(source, QRect(0, 0, 4, 4), QSize(1, 1), other)) << "not premultiplied";
    QImage smaller(5, 6, QImage::Format_ARGB32_Premultiplied);
    EXPECT_FALSE(pixelate(source, QRect(0, 0, 4, 4), QSize(1, 1), smaller)) << "not the same size";
}

}  // namespace
}  // namespace mirvo::platform
