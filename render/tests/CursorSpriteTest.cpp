#include "render/CursorSprite.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <string>

#include "GoldenImage.h"

namespace {

using namespace mirvo;

enum class Shade { transparent, white, black };

// Pixels well inside a region are fully one of the three; edges are antialiased and not probed.
Shade shadeOf(const QImage& image, QPoint p) {
    const QRgb c = image.pixel(p);
    if (qAlpha(c) == 0) return Shade::transparent;
    EXPECT_EQ(qAlpha(c), 255) << "pixel (" << p.x() << ", " << p.y() << ") is partly transparent";
    return qGray(c) > 128 ? Shade::white : Shade::black;
}

TEST(CursorSprite, SpritesHaveTheirPixelSizes) {
    struct Case {
        const char* name;
        const QImage& sprite;
        QSize size;
    };
    const Case cases[] = {
        {"arrow", CursorSprite::arrow(), {192, 288}},
        {"iBeam", CursorSprite::iBeam(), {160, 288}},
        {"pointingHand", CursorSprite::pointingHand(), {208, 288}},
        {"ring", CursorSprite::ring(), {512, 512}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.sprite.size(), c.size);
        EXPECT_EQ(c.sprite.format(), QImage::Format_ARGB32_Premultiplied);
    }
}

TEST(CursorSprite, KindsAreMatchedExactlyElseTheArrow) {
    struct Case {
        std::string kind;
        const QImage* sprite;
        QPointF hotspot;
    };
    const Case cases[] = {
        {"arrow", &CursorSprite::arrow(), {0.08, 0.05}},
        {"hand", &CursorSprite::arrow(), {0.08, 0.05}},
        {"", &CursorSprite::arrow(), {0.08, 0.05}},
        {"ibeam", &CursorSprite::arrow(), {0.08, 0.05}},
        {"IBEAM", &CursorSprite::arrow(), {0.08, 0.05}},
        {"iBeam", &CursorSprite::iBeam(), {0.5, 0.5}},
        {"pointingHand", &CursorSprite::pointingHand(), {0.52, 0.05}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(&CursorSprite::image(c.kind), c.sprite);
        EXPECT_EQ(CursorSprite::hotspot(c.kind), c.hotspot);
    }
}

TEST(CursorSprite, IsDrawnOnceAndShared) {
    const QImage& first = CursorSprite::ring();
    const QImage& second = CursorSprite::ring();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(CursorSprite::image("iBeam").cacheKey(), CursorSprite::iBeam().cacheKey());
    EXPECT_FALSE(first.isNull());
}

TEST(CursorSprite, HotspotLiesOnTheDrawnPointer) {
    // The arrow's tip and the fingertip are in the white border; the I-beam's centre on its stem.
    struct Case {
        const char* kind;
        Shade expected;
    };
    for (const Case& c : {Case{"arrow", Shade::white}, Case{"pointingHand", Shade::white},
                          Case{"iBeam", Shade::black}}) {
        SCOPED_TRACE(c.kind);
        const QImage& sprite = CursorSprite::image(c.kind);
        const QPointF h = CursorSprite::hotspot(c.kind);
        EXPECT_EQ(
            shadeOf(sprite, QPoint(int(h.x() * sprite.width()), int(h.y() * sprite.height()))),
            c.expected);
    }
}

TEST(CursorSprite, ArrowIsBlackWithAWhiteBorder) {
    // Along the row at y = 15 points, leftwards from inside: the black fill (edge at x = 2), the
    // white border out to x = 0.4, then nothing; the same on the far side of the diagonal edge
    // (x = 14.9 on this row). 8 pixels a point.
    const QImage& arrow = CursorSprite::arrow();
    struct Probe {
        double xPoints;
        Shade expected;
    };
    for (const Probe& p :
         {Probe{0.1, Shade::transparent}, Probe{1.2, Shade::white}, Probe{3, Shade::black},
          Probe{8, Shade::black}, Probe{15.8, Shade::white}, Probe{18.5, Shade::transparent}}) {
        SCOPED_TRACE(p.xPoints);
        EXPECT_EQ(shadeOf(arrow, QPoint(int(p.xPoints * 8), 15 * 8)), p.expected);
    }
}

TEST(CursorSprite, RingIsWhiteWithAThinDarkRimInsideItsBorder) {
    const QImage& ring = CursorSprite::ring();
    for (int i = 0; i < 512; ++i)
        for (int d = 0; d < 3; ++d)
            for (const QPoint p :
                 {QPoint(i, d), QPoint(i, 511 - d), QPoint(d, i), QPoint(511 - d, i)})
                ASSERT_EQ(qAlpha(ring.pixel(p)), 0) << p.x() << ", " << p.y();
    // The white line spans 10 to 38 pixels from the border, with a translucent dark rim 6 pixels
    // wide on either side; inside it the ring is empty.
    for (const QPoint p : {QPoint(256, 12), QPoint(256, 24), QPoint(256, 36), QPoint(12, 256),
                           QPoint(499, 256), QPoint(256, 499)})
        EXPECT_EQ(shadeOf(ring, p), Shade::white);
    for (const QPoint p : {QPoint(256, 6), QPoint(256, 42), QPoint(6, 256), QPoint(469, 256)}) {
        const QRgb c = ring.pixel(p);
        EXPECT_GT(qAlpha(c), 100) << p.x() << ", " << p.y();
        EXPECT_LT(qAlpha(c), 200) << p.x() << ", " << p.y();
        EXPECT_EQ(qRed(c) + qGreen(c) + qBlue(c), 0) << p.x() << ", " << p.y();
    }
    EXPECT_EQ(shadeOf(ring, QPoint(256, 46)), Shade::transparent);
    EXPECT_EQ(shadeOf(ring, QPoint(256, 256)), Shade::transparent);
}

TEST(CursorSprite, SpritesMatchTheirReviewedPicture) {
    // Half size on mid grey, so that both the white borders and the black fills show.
    const QImage* sprites[] = {&CursorSprite::arrow(), &CursorSprite::iBeam(),
                               &CursorSprite::pointingHand(), &CursorSprite::ring()};
    QImage sheet(96 + 80 + 104 + 256, 256, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(128, 128, 128));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    int x = 0;
    for (const QImage* sprite : sprites) {
        const QRectF target(x, 0, sprite->width() / 2.0, sprite->height() / 2.0);
        painter.drawImage(target, *sprite);
        x += int(target.width());
    }
    painter.end();
    mirvo::testing::expectMatchesGolden(sheet, "cursor_sprites.png");
}

}  // namespace
