// Marks baked into a screenshot: each kind as drawn, the crop, pixelation cells, spotlights,
// lettering colours, line widths of tall and cropped pictures, and the PNG's resolution.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <cstdint>
#include <set>

#include "app/screenshot/AnnotationRenderer.h"
#include "app/screenshot/tests/ShotPictures.h"
#include "render/tests/GoldenImage.h"

namespace mirvo::app {
namespace {

using Kind = Annotation::Kind;
namespace R = AnnotationRenderer;

Annotation mark(Kind kind, QPointF start, QPointF end, const char* colour = "#FF3B30") {
    return Annotation::make(kind, start, end, QString::fromLatin1(colour));
}

// How many rows of column x, from y0 to y1, differ from the picture's plain grey.
int inkedRows(const QImage& image, int x, int y0, int y1) {
    int rows = 0;
    for (int y = y0; y < y1; ++y) rows += image.pixel(x, y) != shotTestGrey ? 1 : 0;
    return rows;
}

TEST(AnnotationRenderer, EveryKindOfMarkLooksAsReviewed) {
    const QImage picture = shotTestPicture(480, 300);
    Annotation badge = mark(Kind::badge, {400, 60}, {400, 60});
    badge.number = 3;
    Annotation lightBadge = mark(Kind::badge, {440, 60}, {440, 60}, "#FFCC00");
    lightBadge.number = 12;
    Annotation label = mark(Kind::text, {290, 150}, {290, 150}, "#FFFFFF");
    label.text = QStringLiteral("Click here");
    Annotation pen = mark(Kind::pen, {}, {}, "#34C759");
    pen.points = {{30, 240}, {60, 210}, {90, 250}, {120, 215}, {150, 245}};
    Annotation dot = mark(Kind::pen, {}, {}, "#BF5AF2");
    dot.points = {{180, 230}};
    Annotation bold = mark(Kind::arrow, {200, 280}, {300, 220}, "#0A84FF");
    bold.width = 2;
    const std::vector<Annotation> marks = {
        mark(Kind::arrow, {20, 20}, {120, 80}),
        mark(Kind::line, {140, 20}, {240, 80}, "#FF9500"),
        mark(Kind::box, {260, 20}, {360, 80}, "#0A84FF"),
        mark(Kind::ellipse, {20, 110}, {120, 180}, "#34C759"),
        mark(Kind::highlight, {140, 110}, {260, 140}, "#FFCC00"),
        mark(Kind::blur, {300, 95}, {470, 140}),
        badge,
        lightBadge,
        label,
        pen,
        dot,
        bold,
        mark(Kind::spotlight, {330, 200}, {470, 290}),
    };
    testing::expectMatchesGolden(R::flatten(picture, marks, std::nullopt), "marks-each-kind.png");
}

TEST(AnnotationRenderer, CropCutsThePictureAndShiftsTheMarks) {
    const QImage picture = shotTestPicture(480, 300);
    const std::vector<Annotation> marks = {mark(Kind::box, {150, 100}, {250, 160}),
                                           mark(Kind::blur, {100, 170}, {300, 230})};
    // Rounded outward to (99, 79, 242, 182).
    const QImage cropped = R::flatten(picture, marks, QRectF(99.5, 79.2, 241, 181.5));
    EXPECT_EQ(cropped.size(), QSize(242, 182));
    testing::expectMatchesGolden(cropped, "marks-cropped.png");

    // A crop missing the picture is ignored: the whole picture, the marks where they were.
    const QImage ignored = R::flatten(picture, marks, QRectF(600, 400, 50, 50));
    EXPECT_EQ(ignored, R::flatten(picture, marks, std::nullopt));
}

TEST(AnnotationRenderer, OverlappingSpotlightsLeaveTheirOverlapDimmed) {
    const QImage picture = shotPlainPicture(200, 120);
    const QImage lit = R::flatten(
        picture,
        {mark(Kind::spotlight, {20, 20}, {110, 100}), mark(Kind::spotlight, {80, 30}, {180, 90})},
        std::nullopt);
    const int grey = qRed(shotTestGrey);
    EXPECT_EQ(qRed(lit.pixel(50, 60)), grey) << "inside one spotlight";
    EXPECT_EQ(qRed(lit.pixel(150, 60)), grey) << "inside the other";
    EXPECT_NEAR(qRed(lit.pixel(95, 60)), grey / 2, 1) << "where they overlap";
    EXPECT_NEAR(qRed(lit.pixel(5, 5)), grey / 2, 1) << "outside both, dimmed once";
    testing::expectMatchesGolden(lit, "spotlights-overlapping.png");
}

// The blocks of a pixelated rectangle, counted along its first row and first column of a picture
// whose every pixel differs from its neighbours.
struct Blocks {
    int across = 0, down = 0;
};
Blocks countBlocks(const QImage& image, const QRect& r) {
    Blocks b{1, 1};
    for (int x = r.left() + 1; x <= r.right(); ++x)
        b.across += image.pixel(x, r.top()) != image.pixel(x - 1, r.top()) ? 1 : 0;
    for (int y = r.top() + 1; y <= r.bottom(); ++y)
        b.down += image.pixel(r.left(), y) != image.pixel(r.left(), y - 1) ? 1 : 0;
    return b;
}

// A blur that cannot be pixelated gives no picture at all, never one with the hidden part
// showing; without blur marks the pixelation is not asked for.
TEST(AnnotationRenderer, AFailedPixelationGivesNoPicture) {
    static int asked = 0;
    const R::Pixelator failing = [](const QImage&, const QRect&, QSize, QImage&) {
        ++asked;
        return false;
    };
    const QImage picture = shotTestPicture(200, 120);
    const struct {
        const char* name;
        std::vector<Annotation> marks;
        bool made;
    } cases[] = {
        {"a blur alone", {mark(Kind::blur, {20, 20}, {120, 80})}, false},
        {"a blur among other marks",
         {mark(Kind::box, {10, 10}, {60, 60}), mark(Kind::blur, {20, 20}, {120, 80}),
          mark(Kind::arrow, {0, 0}, {100, 100})},
         false},
        {"no blur",
         {mark(Kind::box, {10, 10}, {60, 60}), mark(Kind::spotlight, {5, 5}, {50, 50})},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        asked = 0;
        const QImage out = R::flatten(picture, c.marks, std::nullopt, std::nullopt, failing);
        EXPECT_EQ(!out.isNull(), c.made);
        EXPECT_EQ(asked, c.made ? 0 : 1);
        EXPECT_TRUE(R::pngData(out, 1).isEmpty() != c.made) << "nothing to write";
    }
}

TEST(AnnotationRenderer, BlurCellsFollowTheRegionsSize) {
    const struct {
        const char* what;
        QSize picture;
        QRectF blur;
        QRect changed;  // the pixels that pixelate; empty when none does
        Blocks blocks;
    } cases[] = {
        {"100 × 50: 12 × 6 cells of 8", {200, 100}, {10, 20, 100, 50}, {10, 20, 100, 50}, {12, 6}},
        {"700 × 70: 14 × 1 cells of 50", {800, 100}, {50, 10, 700, 70}, {50, 10, 700, 70}, {14, 1}},
        {"2 wide: untouched", {200, 100}, {10, 10, 2, 60}, {}, {}},
        {"partly outside: only the part inside",
         {200, 100},
         {-50, -20, 100, 50},
         {0, 0, 50, 30},
         {6, 3}},
    };
    for (const auto& c : cases) {
        const QImage picture = shotNoisePicture(c.picture.width(), c.picture.height());
        const QImage blurred = R::flatten(
            picture, {mark(Kind::blur, c.blur.topLeft(), c.blur.bottomRight())}, std::nullopt);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (!c.changed.contains(x, y))
                    ASSERT_EQ(blurred.pixel(x, y), picture.pixel(x, y))
                        << c.what << " at " << x << "," << y;
        if (c.changed.isEmpty()) continue;
        const Blocks b = countBlocks(blurred, c.changed);
        EXPECT_EQ(b.across, c.blocks.across) << c.what;
        EXPECT_EQ(b.down, c.blocks.down) << c.what;
    }
}

TEST(AnnotationRenderer, EachBlurSamplesTheUnmarkedPicture) {
    const QImage picture = shotNoisePicture(200, 100);
    const Annotation first = mark(Kind::blur, {10, 10}, {120, 80});
    const Annotation second = mark(Kind::blur, {60, 20}, {180, 90});
    const QImage both = R::flatten(picture, {first, second}, std::nullopt);
    const QImage alone = R::flatten(picture, {second}, std::nullopt);
    EXPECT_EQ(both.copy(60, 20, 120, 70), alone.copy(60, 20, 120, 70));
}

// Rows of ink across a horizontal line drawn in the middle of the picture.
int lineThickness(const QImage& picture, const std::optional<QRectF>& crop,
                  std::optional<double> lineWidth = std::nullopt) {
    const double y = crop ? crop->center().y() : picture.height() / 2.0;
    const QImage out =
        R::flatten(picture, {mark(Kind::line, {10, y}, {250, y}, "#000000")}, crop, lineWidth);
    return inkedRows(out, 100, 0, out.height());
}

TEST(AnnotationRenderer, LineWidthsFollowTheShorterSideOfThePicture) {
    // min(2600, 2080) / 260 = 8; a crop of half the height gives 4 (the floor).
    const QImage landscape = shotPlainPicture(2600, 2080);
    EXPECT_EQ(lineThickness(landscape, std::nullopt), 8);
    EXPECT_EQ(lineThickness(landscape, QRectF(0, 520, 2600, 1040)), 4);
    // A tall stitch: its width, not its 5,200-pixel height, gives the line width (the floor, not
    // 20).
    EXPECT_EQ(R::lineHeight(300, 5200), 300);
    EXPECT_EQ(lineThickness(shotPlainPicture(300, 5200), std::nullopt), 4);
    EXPECT_EQ(R::lineHeight(1600, 900), 900) << "landscape: its height";
    EXPECT_EQ(R::baseLineWidth(520), 4);
    EXPECT_EQ(R::baseLineWidth(2600), 10);
}

TEST(AnnotationRenderer, GivenLineWidthReplacesThePicturesOwn) {
    // The preview of a cropped output draws the output's width scaled down, below the floor.
    EXPECT_EQ(lineThickness(shotPlainPicture(300, 200), std::nullopt, 2.0), 2);
    EXPECT_EQ(lineThickness(shotPlainPicture(300, 200), QRectF(0, 50, 300, 100), 6.0), 6);
}

// The share of lettering pixels near a badge's centre that are dark and light.
struct Lettering {
    int dark = 0, light = 0;
};
Lettering badgeLettering(const char* colour) {
    Annotation badge = mark(Kind::badge, {50, 50}, {50, 50}, colour);
    badge.number = 8;
    const QImage out = R::flatten(shotPlainPicture(100, 100), {badge}, std::nullopt);
    Lettering l;
    for (int y = 44; y < 56; ++y)
        for (int x = 45; x < 55; ++x) {
            const int v = qGray(out.pixel(x, y));
            l.dark += v < 40 ? 1 : 0;
            l.light += v > 215 ? 1 : 0;
        }
    return l;
}

TEST(AnnotationRenderer, BadgeNumbersAreReadableOnTheirColour) {
    EXPECT_GT(R::luminance("#FFCC00"), 0.6);
    EXPECT_LE(R::luminance("#0A84FF"), 0.6);
    const Lettering onYellow = badgeLettering("#FFCC00");
    EXPECT_GT(onYellow.dark, 5) << "black number on yellow";
    EXPECT_EQ(onYellow.light, 0);
    const Lettering onBlue = badgeLettering("#0A84FF");
    EXPECT_GT(onBlue.light, 5) << "white number on blue";
    EXPECT_EQ(onBlue.dark, 0);
}

TEST(AnnotationRenderer, ColourStringsReadAsTheirDigitsAfterTheFirstCharacter) {
    EXPECT_DOUBLE_EQ(R::luminance("#FFFFFF"), 1);
    EXPECT_DOUBLE_EQ(R::luminance("#000000"), 0);
    EXPECT_DOUBLE_EQ(R::luminance("#GG0000"), 0) << "unreadable: black";
    EXPECT_DOUBLE_EQ(R::luminance("#FF"), 0.114);
    // Without its "#", "FF0000" loses a digit: 0x0F0000, a red of 15.
    EXPECT_DOUBLE_EQ(R::luminance("FF0000"), 0.299 * 15 / 255);
    const QImage out = R::flatten(shotPlainPicture(100, 60),
                                  {mark(Kind::line, {10, 30}, {90, 30}, "FF0000")}, std::nullopt);
    EXPECT_EQ(out.pixel(50, 30), qRgb(15, 0, 0));
}

TEST(AnnotationRenderer, EmptyTextLeavesNoTrace) {
    const QImage picture = shotTestPicture(200, 120);
    const QImage out =
        R::flatten(picture, {mark(Kind::text, {20, 20}, {20, 20}, "#FFFFFF")}, std::nullopt);
    EXPECT_EQ(out, picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

TEST(AnnotationRenderer, LetteringKeepsItsPixelSizeWhateverThePicturesResolution) {
    QImage picture = shotPlainPicture(300, 100);
    Annotation label = mark(Kind::text, {10, 10}, {10, 10}, "#000000");
    label.text = QStringLiteral("Wide words");
    const QImage atScreen = R::flatten(picture, {label}, std::nullopt);
    picture.setDotsPerMeterX(5669);  // 144 dpi, as a PNG from a doubled display says
    picture.setDotsPerMeterY(5669);
    EXPECT_EQ(R::flatten(picture, {label}, std::nullopt).copy(0, 0, 300, 100),
              atScreen.copy(0, 0, 300, 100));
}

TEST(AnnotationRenderer, PngCarriesTheResolutionOfItsScale) {
    const QImage picture = shotTestPicture(64, 40);
    const struct {
        double scale;
        double dotsPerInch;
    } cases[] = {{2, 144}, {1, 72}, {0.5, 72}};
    for (const auto& c : cases) {
        QByteArray bytes = R::pngData(picture, c.scale);
        ASSERT_FALSE(bytes.isEmpty());
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "png");
        const QImage read = reader.read();
        ASSERT_EQ(read.size(), picture.size()) << "the pixels stay";
        EXPECT_NEAR(read.dotsPerMeterX() * 0.0254, c.dotsPerInch, 0.05) << c.scale;
        EXPECT_NEAR(read.dotsPerMeterY() * 0.0254, c.dotsPerInch, 0.05) << c.scale;
        // So its size in points (72 a inch) is its pixel size divided by max(scale, 1).
        EXPECT_NEAR(read.width() * 72 / (read.dotsPerMeterX() * 0.0254),
                    picture.width() / std::max(c.scale, 1.0), 0.01);
    }
    EXPECT_TRUE(R::pngData(QImage(), 1).isEmpty());
}

}  // namespace
}  // namespace mirvo::app
