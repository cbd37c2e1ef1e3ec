#include "render/ShadowPatch.h"

#include <gtest/gtest.h>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "platform/ImageFilters.h"

namespace mirvo {
namespace {

// The tile blurred at full size.
QImage fullBlur(const ShadowPatch& patch, double radius, double sigma) {
    const int side = patch.tile.width();
    QImage shape(side, side, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    QPainter p(&shape);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const double inner = side - 2.0 * patch.margin;
    p.drawRoundedRect(QRectF(patch.margin, patch.margin, inner, inner), radius, radius);
    p.end();
    return platform::gaussianBlur(shape, sigma);
}

// A wide shadow is blurred at a reduced size: its tile stays within 4 levels in 255 of the
// full-size blur everywhere, and solid in the middle that fills a rectangle's inside.
TEST(ShadowPatch, AWideBlurMadeSmallerIsTheFullBlur) {
    const struct { double radius, sigma; } cases[] = {{18, 30}, {0, 30}, {24, 12}, {8, 6}, {10, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << ", sigma " << c.sigma);
        const ShadowPatch patch(c.radius, c.sigma);
        ASSERT_EQ(patch.tile.size(), QSize(2 * patch.piece + 1, 2 * patch.piece + 1));
        const QImage full = fullBlur(patch, c.radius, c.sigma);
        int worst = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x)
                worst = std::max(
                    worst, std::abs(qAlpha(patch.tile.pixel(x, y)) - qAlpha(full.pixel(x, y))));
        EXPECT_LE(worst, 4);
        EXPECT_EQ(qAlpha(patch.tile.pixel(patch.piece, patch.piece)), 255);
    }
}

}  // namespace
}  // namespace mirvo
