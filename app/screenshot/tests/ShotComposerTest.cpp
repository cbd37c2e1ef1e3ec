// Framing a finished screenshot: border and canvas sizes, the bare look, shadow and corners, a
// framer that keeps its compositor, and a whole marked and framed scene.
#include <gtest/gtest.h>

#include "app/screenshot/AnnotationRenderer.h"
#include "app/screenshot/ShotComposer.h"
#include "app/screenshot/tests/ShotPictures.h"
#include "render/tests/GoldenImage.h"

namespace mirvo::app {
namespace {

constexpr QRgb kFrameBlue = 0xFF204080;

ShotStyle solidStyle(double padding, double corner = 0, double shadow = 0) {
    return {StyleSpec::Background::color("#204080"), padding, corner, shadow, false};
}

TEST(ShotComposer, BorderAndCanvasFollowThePicturesShorterSide) {
    const struct {
        const char* what;
        QSize picture;
        double padding;
        std::optional<double> given;
        double border;
        QSize canvas;
    } cases[] = {
        {"1000 × 600 at 0.07", {1000, 600}, 0.07, {}, 67.2, {1134, 734}},
        {"1000 × 200 at 0.035: the floor", {1000, 200}, 0.035, {}, 40, {1080, 280}},
        {"padding 0 still frames", {300, 200}, 0, {}, 40, {380, 280}},
        {"a tall stitch: its width decides", {300, 5200}, 0.07, {}, 40, {380, 5280}},
        {"a given border wins, below the floor too", {300, 200}, 0.07, 12.5, 12.5, {325, 225}},
    };
    for (const auto& c : cases) {
        const ShotStyle style = solidStyle(c.padding);
        const double lineHeight =
            AnnotationRenderer::lineHeight(c.picture.width(), c.picture.height());
        if (!c.given)
            EXPECT_NEAR(ShotComposer::border(style, lineHeight), c.border, 1e-9) << c.what;
        const QImage framed = ShotComposer::beautify(
            shotPlainPicture(c.picture.width(), c.picture.height()), style, c.given);
        EXPECT_EQ(framed.size(), c.canvas) << c.what;
        EXPECT_EQ(framed.pixel(2, 2), kFrameBlue) << c.what << ": the background shows";
        const QPoint middle(c.canvas.width() / 2, c.canvas.height() / 2);
        EXPECT_EQ(framed.pixel(middle), shotTestGrey) << c.what << ": the picture in the middle";
    }
}

// The border on each side along the middle row and column: where the picture's grey begins and
// ends.
struct Borders {
    int left = -1, right = -1, top = -1, bottom = -1;
};
Borders bordersOf(const QImage& framed) {
    Borders b;
    const int midX = framed.width() / 2, midY = framed.height() / 2;
    for (int x = 0; x < framed.width(); ++x)
        if (framed.pixel(x, midY) == shotTestGrey) {
            if (b.left < 0) b.left = x;
            b.right = framed.width() - 1 - x;
        }
    for (int y = 0; y < framed.height(); ++y)
        if (framed.pixel(midX, y) == shotTestGrey) {
            if (b.top < 0) b.top = y;
            b.bottom = framed.height() - 1 - y;
        }
    return b;
}

TEST(ShotComposer, PicturesFillingMostOfTheCanvasStayCentred) {
    // 3000 of 3080 pixels is past the share of the canvas up to which the compositor centres.
    for (const QSize size : {QSize(300, 3000), QSize(3000, 300), QSize(300, 200)}) {
        const QImage framed =
            ShotComposer::beautify(shotPlainPicture(size.width(), size.height()), solidStyle(0.07));
        ASSERT_EQ(framed.size(), size + QSize(80, 80));
        const Borders b = bordersOf(framed);
        EXPECT_NEAR(b.top, 40, 1) << size.width() << "x" << size.height();
        EXPECT_NEAR(b.bottom, 40, 1) << size.width() << "x" << size.height();
        EXPECT_NEAR(b.left, 40, 1) << size.width() << "x" << size.height();
        EXPECT_NEAR(b.right, 40, 1) << size.width() << "x" << size.height();
        EXPECT_EQ(framed.pixel(2, 2), kFrameBlue);
    }
}

TEST(ShotComposer, BareLooksReturnTheVeryPicture) {
    const QImage picture = shotTestPicture(120, 80);
    ShotStyle style = solidStyle(0.07, 12, 0.5);
    style.bare = true;
    EXPECT_EQ(ShotComposer::border(style, 80), 0);
    EXPECT_EQ(ShotComposer::beautify(picture, style).cacheKey(), picture.cacheKey());
}

TEST(ShotComposer, ShadowAndCornersOnlyWhereTheLookAsks) {
    const QImage picture = shotPlainPicture(300, 200);  // border 40, canvas 380 × 280
    const QPoint belowPicture(190, 240 + 12);
    const QImage flat = ShotComposer::beautify(picture, solidStyle(0, 0, 0));
    EXPECT_EQ(flat.pixel(belowPicture), kFrameBlue) << "shadow opacity 0: no shadow";
    EXPECT_EQ(flat.pixel(40, 40), shotTestGrey) << "corner radius 0: square corners";
    const QImage soft = ShotComposer::beautify(picture, solidStyle(0, 30, 0.5));
    EXPECT_LT(qBlue(soft.pixel(belowPicture)), qBlue(kFrameBlue) - 20) << "a shadow below";
    EXPECT_NE(soft.pixel(41, 41), shotTestGrey) << "a rounded corner";
}

TEST(ShotComposer, FramerKeepsNothingStaleAcrossLooksAndPictures) {
    const QImage first = shotTestPicture(200, 120);
    const QImage second = shotNoisePicture(200, 120);
    const ShotStyle blue = solidStyle(0.07, 12, 0.5);
    ShotStyle green = blue;
    green.background = StyleSpec::Background::color("#208040");
    ShotFramer framer;
    EXPECT_EQ(framer.beautify(first, blue), ShotComposer::beautify(first, blue));
    EXPECT_EQ(framer.beautify(first, blue), ShotComposer::beautify(first, blue)) << "again";
    EXPECT_EQ(framer.beautify(second, blue), ShotComposer::beautify(second, blue));
    EXPECT_EQ(framer.beautify(second, green), ShotComposer::beautify(second, green));
    EXPECT_EQ(framer.beautify(second, green, 20), ShotComposer::beautify(second, green, 20));
    const QImage small = shotTestPicture(90, 60);
    EXPECT_EQ(framer.beautify(small, green), ShotComposer::beautify(small, green));
}

TEST(ShotComposer, LooksCompareByTheirBackgroundsValue) {
    const ShotStyle a{StyleSpec::Background::linearGradient("#111111", "#222222"), 0.05, 18, 0.5};
    ShotStyle b = a;
    EXPECT_EQ(a, b);
    b.background = StyleSpec::Background::linearGradient("#111111", "#222223");
    EXPECT_NE(a, b);
}

TEST(ShotComposer, MarkedAndFramedSceneLooksAsReviewed) {
    const QImage picture = shotTestPicture(320, 200);
    using Kind = Annotation::Kind;
    Annotation step = Annotation::make(Kind::badge, {60, 60}, {}, "#FF3B30");
    step.number = 1;
    Annotation label = Annotation::make(Kind::text, {120, 150}, {}, "#FFCC00");
    label.text = QStringLiteral("Save here");
    const std::vector<Annotation> marks = {
        Annotation::make(Kind::spotlight, {150, 90}, {300, 150}, "#FF3B30"),
        Annotation::make(Kind::blur, {100, 30}, {220, 70}, "#FF3B30"),
        Annotation::make(Kind::arrow, {40, 180}, {140, 120}, "#FF3B30"),
        step,
        label,
    };
    const QImage marked = AnnotationRenderer::flatten(picture, marks, QRectF(10, 10, 300, 180));
    const ShotStyle look{StyleSpec::Background::linearGradient("#5B6CF0", "#1A1F4A"), 0.07, 12,
                         0.5};
    testing::expectMatchesGolden(ShotComposer::beautify(marked, look), "framed-scene.png");
}

}  // namespace
}  // namespace mirvo::app
