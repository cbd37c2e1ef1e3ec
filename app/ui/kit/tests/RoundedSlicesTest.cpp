// Rounded shapes copied from pieces onto whole device pixels: where they land under the painter's
// pixel ratio and translation, with no gaps between the pieces, whether short (kept whole) or
// long (tiled).
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "app/ui/kit/RoundedSlices.h"

namespace mirvo::app {
namespace {

TEST(RoundedSlices, AShapeCoversWholeDevicePixelsFromItsLeftToItsRight) {
    const struct {
        qreal ratio;
        double shift;  // the painter's own translation
        double width;
    } cases[] = {
        {1, 0, 14},    {2, 0, 14},   // two ends and a sliver of middle, kept whole
        {1, 0, 40},    {2, 0, 40},   // whole at both ratios
        {1, 0, 200},   {2, 0, 200},  // tiled
        {2, 3.25, 14}, {2, 3.25, 200},
        {1.5, 0, 33},  {1, 0, 4},  // narrower than its two ends: drawn at the ends' width
    };
    const QColor red(255, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "ratio " << c.ratio << " shift " << c.shift << " width " << c.width);
        RoundedSlices shape({.height = 20, .corner = 5, .fill = std::pair{red, red}});
        const QRectF rect(10.3, 4, c.width, 20);
        QImage image(QSize(260, 30) * c.ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(c.ratio);
        // Drawn twice: the second comes from what the first kept.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.translate(c.shift, 0);
            const QTransform before = painter.worldTransform();
            shape.draw(painter, rect, c.ratio);
            EXPECT_EQ(painter.worldTransform(), before);
            painter.end();

            const double drawn = std::max(c.width, 10.0);
            const int left = qRound((rect.left() + c.shift) * c.ratio);
            const int right = qRound((rect.left() + c.shift + drawn) * c.ratio);
            const int row = int(14 * c.ratio);
            for (int x = 0; x < image.width(); ++x) {
                const bool inside = x >= left && x < right;
                ASSERT_EQ(qAlpha(image.pixel(x, row)), inside ? 255 : 0) << "column " << x;
            }
            EXPECT_EQ(qAlpha(image.pixel(left, int(4 * c.ratio))), 0);  // a rounded corner
        }
    }
}

}  // namespace
}  // namespace mirvo::app
