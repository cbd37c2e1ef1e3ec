#include "render/OverlayGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace mirvo;
namespace G = mirvo::OverlayGeometry;

TEST(OverlayGeometry, RipplesGrowAndFade) {
    struct Case {
        double zoom, progress, radius, opacity;
    };
    const double full = 1080 * 0.055;
    const Case cases[] = {
        {1, 0, full * 0.25, 0.55},
        {1, 1, full, 0},
        {2, 1, full * 1.3, 0},
        {1, -0.5, full * 0.25, 0.825},  // progress clamps, fade does not
        {1, 0.5, full * (0.25 + 0.75 * 0.875), 0.275},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "zoom " << c.zoom << " progress " << c.progress);
        const QRectF r = G::ripple({500, 400}, 1080, c.zoom, c.progress);
        EXPECT_NEAR(r.width() / 2, c.radius, 1e-9);
        EXPECT_NEAR(r.center().x(), 500, 1e-9);
        EXPECT_NEAR(r.center().y(), 400, 1e-9);
        EXPECT_NEAR(G::rippleOpacity(c.progress), c.opacity, 1e-12);
    }
}

TEST(OverlayGeometry, PointerSizes) {
    // With cursor scale 2 at zoom 1: the sprite is 5.2 % of the canvas height, the dot 3.4 %;
    // at the instant of a click 4.472 % and 4.59 %.
    struct Case {
        double pulse, spriteShare, dotShare;
    };
    const Case cases[] = {{0, 0.052, 0.034}, {1, 0.04472, 0.0459}};
    for (const Case& c : cases) {
        const QRectF sprite =
            G::pointerSprite({100, 100}, {192, 288}, {0.08, 0.05}, 1000, 1, 2, c.pulse);
        EXPECT_NEAR(sprite.height() / 1000, c.spriteShare, 1e-12);
        EXPECT_NEAR(sprite.width() / sprite.height(), 192.0 / 288, 1e-12);
        // The hot spot sits on the position.
        EXPECT_NEAR(sprite.x() + 0.08 * sprite.width(), 100, 1e-9);
        EXPECT_NEAR(sprite.y() + 0.05 * sprite.height(), 100, 1e-9);
        EXPECT_NEAR(G::pointerDot({100, 100}, 1000, 1, 2, c.pulse).width() / 1000, c.dotShare,
                    1e-12);
    }
    // Zoom enlarges gently: z^0.4.
    EXPECT_NEAR(G::pointerDot({0, 0}, 1000, 2, 2, 0).width() / 34.0, std::pow(2, 0.4), 1e-12);
}

TEST(OverlayGeometry, WebcamBubbleCorners) {
    WebcamPlan plan;
    plan.size = 0.25;
    struct Case {
        const char* corner;
        double x, y;
    };
    // On 1920 × 1080: a 270-pixel bubble 37.8 pixels from the edges.
    const Case cases[] = {{"bottomRight", 1612.2, 772.2}, {"bottomLeft", 37.8, 772.2},
                          {"topRight", 1612.2, 37.8},     {"topLeft", 37.8, 37.8},
                          {"topright", 1612.2, 37.8},     {"middle", 37.8, 772.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corner);
        plan.corner = c.corner;
        const QRectF b = G::bubble(plan, 1920, 1080);
        EXPECT_NEAR(b.x(), c.x, 1e-9);
        EXPECT_NEAR(b.y(), c.y, 1e-9);
        EXPECT_NEAR(b.width(), 270, 1e-9);
    }
    struct Round {
        double roundness, radius;
    };
    for (const Round& r : {Round{0.5, 135}, Round{0.7, 135}, Round{-0.1, 0}, Round{0.22, 59.4}}) {
        plan.roundness = r.roundness;
        EXPECT_NEAR(G::bubbleCornerRadius(plan, 1080), r.radius, 1e-9) << r.roundness;
    }
}

TEST(OverlayGeometry, LabelPlaces) {
    const QSizeF label(300, 80);
    EXPECT_EQ(G::chip(label, 1920, 1080), QPointF(810, 1080 - 59.4 - 80));
    // The caption rises with the chip's opacity, from 5.5 % to 12.5 % of the height.
    struct Lift {
        double chipAlpha, bottom;
    };
    for (const Lift& l :
         {Lift{0, 59.4}, Lift{0.5, 97.2}, Lift{1, 135}, Lift{1.4, 135}, Lift{-0.2, 59.4}}) {
        const QPointF caption = G::caption(label, 1920, 1080, l.chipAlpha);
        EXPECT_NEAR(caption.x(), 810, 1e-9);
        EXPECT_NEAR(1080 - (caption.y() + 80), l.bottom, 1e-9) << l.chipAlpha;
    }
    // A chapter title 80 pixels tall: its bottom edge 951.4 pixels above the canvas bottom.
    const QPointF chapter = G::chapter(label, 1920, 1080);
    EXPECT_NEAR(1080 - (chapter.y() + 80), 951.4, 1e-9);
    EXPECT_NEAR(chapter.x(), 67.2, 1e-9);
}

}  // namespace
