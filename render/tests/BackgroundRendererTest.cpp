#include "render/BackgroundRenderer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "GoldenImage.h"

namespace {

using namespace mirvo;
using Background = StyleSpec::Background;

// Points are given the way the backgrounds are laid out: fractions of the canvas, y up from the
// bottom edge. Returns the pixel (top-left origin) that contains that point.
QPoint pixelAt(const QImage& image, double fx, double fyUp) {
    const int x = std::min(int(fx * image.width()), image.width() - 1);
    const int y = std::min(int((1 - fyUp) * image.height()), image.height() - 1);
    return {x, y};
}

void expectColour(const QImage& image, QPoint p, QColor expected, int tolerance = 3) {
    const QColor c = image.pixelColor(p);
    SCOPED_TRACE(::testing::Message() << "pixel (" << p.x() << ", " << p.y() << ") is "
                                      << c.name(QColor::HexArgb).toStdString() << ", expected "
                                      << expected.name(QColor::HexArgb).toStdString());
    EXPECT_NEAR(c.red(), expected.red(), tolerance);
    EXPECT_NEAR(c.green(), expected.green(), tolerance);
    EXPECT_NEAR(c.blue(), expected.blue(), tolerance);
    EXPECT_NEAR(c.alpha(), expected.alpha(), tolerance);
}

void expectEven(const QImage& image, QColor expected, int tolerance = 0) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = std::max(
                {std::abs(c.red() - expected.red()), std::abs(c.green() - expected.green()),
                 std::abs(c.blue() - expected.blue()), std::abs(c.alpha() - expected.alpha())});
            ASSERT_LE(d, tolerance)
                << "pixel (" << x << ", " << y << ") is " << c.name(QColor::HexArgb).toStdString();
        }
}

bool isDark(const QImage& image, QPoint p) {
    return qGray(image.pixel(p)) < 96;
}

// Rows of solid bands, top to bottom, each `bandHeight` rows tall.
QImage bands(int width, int bandHeight, const std::vector<QColor>& colours) {
    QImage image(width, bandHeight * int(colours.size()), QImage::Format_RGB32);
    for (std::size_t i = 0; i < colours.size(); ++i)
        for (int y = 0; y < bandHeight; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelColor(x, int(i) * bandHeight + y, colours[i]);
    return image;
}

std::string savePng(const QTemporaryDir& dir, const char* name, const QImage& image) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(image.save(path, "PNG"));
    return path.toStdString();
}

// A JPEG whose Exif orientation says "rotate 90 degrees clockwise to show": a photo taken with the
// camera on its side. Qt's writer would rotate the pixels instead, so the tag is spliced in.
std::string saveSidewaysJpeg(const QTemporaryDir& dir, const char* name, const QImage& image) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG"));
    // APP1 "Exif", little-endian TIFF with one entry: Orientation (0x0112), SHORT, 1 value, 6.
    static const char exif[] =
        "\xFF\xE1\x00\x22"
        "Exif\0\0"
        "II\x2A\0\x08\0\0\0"
        "\x01\0"
        "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0"
        "\0\0\0\0";
    jpeg.insert(2, QByteArray(exif, sizeof exif - 1));  // right after the start-of-image marker
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    return path.toStdString();
}

// Cells of equal size side by side, `columns` per row, for reviewing several backgrounds at once.
QImage contactSheet(const std::vector<QImage>& cells, int columns) {
    const QSize cell = cells.front().size();
    const int rows = (int(cells.size()) + columns - 1) / columns;
    QImage sheet(cell.width() * columns, cell.height() * rows, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    QPainter painter(&sheet);
    for (std::size_t i = 0; i < cells.size(); ++i)
        painter.drawImage(int(i % columns) * cell.width(), int(i / columns) * cell.height(),
                          cells[i]);
    return sheet;
}

TEST(BackgroundRenderer, ParsesHexColoursAfterTheFirstCharacter) {
    struct Case {
        const char* hex;
        int red, green, blue;
    };
    const Case cases[] = {
        {"#7C6CFF", 0x7C, 0x6C, 0xFF},
        {"#FFF", 0, 15, 255},             // not expanded: 0xFFF
        {"7C6CFF", 12, 108, 255},         // the "7" is dropped: 0xC6CFF
        {"#7C6CFF80", 0x6C, 0xFF, 0x80},  // only the last six digits count
        {"#  0x12ab34", 0x12, 0xAB, 0x34},
        {"#\t0X00FF00", 0, 255, 0},
        {"#12G456", 0, 0, 0x12},  // stops at the first non-digit
        {"#nothing", 0, 0, 0},
        {"#", 0, 0, 0},
        {"", 0, 0, 0},
        {"é0000FF", 0, 0, 255},  // a two-byte first character is dropped whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        const QColor colour = BackgroundRenderer::color(c.hex, 1);
        EXPECT_EQ(colour.red(), c.red);
        EXPECT_EQ(colour.green(), c.green);
        EXPECT_EQ(colour.blue(), c.blue);
        EXPECT_EQ(colour.alpha(), 255);
    }
    EXPECT_NEAR(BackgroundRenderer::color("#FFFFFF", 0.75).alphaF(), 0.75, 1e-3);
}

TEST(BackgroundRenderer, LinearGradientRunsFromTopEdgeToBottomEdge) {
    const QImage image =
        BackgroundRenderer::image(Background::linearGradient("#FF0000", "#0000FF"), 40, 200);
    ASSERT_EQ(image.size(), QSize(40, 200));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    for (int x : {0, 39}) {
        expectColour(image, {x, 0}, QColor(255, 0, 0));
        expectColour(image, {x, 199}, QColor(0, 0, 255));
        expectColour(image, {x, 100}, QColor(127, 0, 128), 2);
    }
}

TEST(BackgroundRenderer, AngledGradientTurnsClockwiseThroughTheCentre) {
    struct Probe {
        double fx, fyUp;
        QColor expected;
    };
    struct Case {
        std::vector<std::string> colors;
        double angle;
        std::vector<Probe> probes;
    };
    const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
    const std::vector<std::string> redBlue = {"#FF0000", "#0000FF"};
    const Case cases[] = {
        {redBlue, 0, {{0, 0.5, red}, {0.999, 0.5, blue}}},
        {redBlue, 90, {{0.5, 0.999, red}, {0.5, 0, blue}}},  // first colour along the top
        {redBlue, 45, {{0, 0.999, red}, {0.999, 0, blue}}},  // top-left towards bottom-right
        {redBlue, 180, {{0.999, 0.5, red}, {0, 0.5, blue}}},
        {redBlue, -90, {{0.5, 0, red}, {0.5, 0.999, blue}}},
        {{"#FF0000", "#00FF00", "#0000FF"},
         0,
         {{0, 0.5, red}, {0.5, 0.5, green}, {0.999, 0.5, blue}}},
        {{"#00FF00"}, 30, {{0, 0, green}, {0.5, 0.5, green}, {0.999, 0.999, green}}},
        {{}, 30, {{0, 0, Qt::black}, {0.999, 0.999, Qt::black}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.colors.size() << " colours at " << c.angle);
        const QImage image =
            BackgroundRenderer::image(Background::gradient(c.colors, c.angle), 100, 100);
        for (const Probe& p : c.probes)
            expectColour(image, pixelAt(image, p.fx, p.fyUp), p.expected, 4);
    }
}

TEST(BackgroundRenderer, RadialFocusSitsATenthOfTheHeightAboveTheMiddle) {
    const QImage image =
        BackgroundRenderer::image(Background::radial("#FFFFFF", "#000000"), 200, 100);
    QPoint brightest;
    int best = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const int g = qGray(image.pixel(x, y)); g > best) {
                best = g;
                brightest = {x, y};
            }
    // (0.5 W, 0.6 H) counted from the bottom is row 40 from the top.
    EXPECT_NEAR(brightest.x() + 0.5, 100, 1);
    EXPECT_NEAR(brightest.y() + 0.5, 40, 1);
    EXPECT_GE(best, 250);
    // Darker towards the edges, but the end circle (radius 150) reaches no corner.
    EXPECT_LT(qGray(image.pixel(0, 99)), qGray(image.pixel(100, 99)));
    EXPECT_GT(qGray(image.pixel(0, 99)), 0);
}

TEST(BackgroundRenderer, BlobsPaintSpotsPerColourOverTheBase) {
    const QColor base(0x10, 0x20, 0x30);
    const std::string baseHex = "#102030";
    // Spot centres (x, y up); a spot at alpha 0.75 leaves at most a quarter of what is under it.
    const QPointF spot[] = {{0.18, 0.75}, {0.85, 0.25}, {0.55, 0.95}, {0.95, 0.85}, {0.08, 0.15}};
    auto render = [&](std::vector<std::string> colours) {
        return BackgroundRenderer::image(Background::blobs(baseHex, std::move(colours)), 100, 100);
    };
    auto at = [&](const QImage& image, int i) {
        return image.pixelColor(pixelAt(image, spot[i].x(), spot[i].y()));
    };

    expectEven(render({}), base);

    {
        SCOPED_TRACE("one colour: spots 0 and 2");
        const QImage image = render({"#FF0000"});
        EXPECT_GE(at(image, 0).red(), 191);
        EXPECT_GE(at(image, 2).red(), 191);
        for (int untouched : {1, 4})
            expectColour(image, pixelAt(image, spot[untouched].x(), spot[untouched].y()), base, 0);
    }
    {
        SCOPED_TRACE("two colours: the second on spot 1");
        const QImage image = render({"#FF0000", "#00FF00"});
        EXPECT_GE(at(image, 1).green(), 191);
        EXPECT_LT(at(image, 1).red(), 64);
    }
    {
        SCOPED_TRACE("six colours: the sixth paints spot 0 again, last");
        const QImage image =
            render({"#FF0000", "#102030", "#102030", "#102030", "#102030", "#0000FF"});
        EXPECT_GE(at(image, 0).blue(), 191);
        EXPECT_LT(at(image, 0).red(), 80);
    }
}

TEST(BackgroundRenderer, PatternTileIsAFractionOfTheHeightAtLeastSixPixels) {
    struct Case {
        int width, height;
        double scale, tile;
    };
    const Case cases[] = {
        {60, 60, 0, 6},             // scale 0
        {60, 60, 0.05, 6},          // 3 px would be too fine
        {52, 36, 0.25, 9},          // a chooser swatch
        {320, 180, 0.1, 18},        // a preview
        {1920, 1080, 0.045, 48.6},  // a fractional tile
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " scale " << c.scale);
        // Checker squares alternate from the bottom-left corner, so the tile shows in the
        // alternation along the bottom row and the left column.
        const QImage image = BackgroundRenderer::image(
            Background::pattern("checker", "#000000", "#FFFFFF", c.scale), c.width, c.height);
        const int bottom = c.height - 1 - int(c.tile / 2);
        for (int k = 0; k < int(c.width / c.tile); ++k)
            EXPECT_EQ(isDark(image, {int((k + 0.5) * c.tile), bottom}), k % 2 == 0)
                << "column " << k;
        for (int k = 0; k < int(c.height / c.tile); ++k)
            EXPECT_EQ(isDark(image, {int(c.tile / 2), c.height - 1 - int((k + 0.5) * c.tile)}),
                      k % 2 == 0)
                << "row " << k;
    }
}

TEST(BackgroundRenderer, UnknownPatternKindLeavesThePaper) {
    for (const char* kind : {"stripes", "Dots", ""}) {
        SCOPED_TRACE(kind);
        expectEven(
            BackgroundRenderer::image(Background::pattern(kind, "#FFFFFF", "#204060", 0.1), 64, 36),
            QColor(0x20, 0x40, 0x60));
    }
}

TEST(BackgroundRenderer, DotsCoverAGridOfTilesOneColumnAndRowBeyondTheEdges) {
    // 1920 x 1080 at scale 0.045: tile 48.6, radius 3.888, 41 x 24 grid points. The points past
    // the canvas are invisible there, so draw onto a larger picture with 100 px spare above.
    const double tile = 1080 * 0.045;
    QImage image(2000, 1200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.translate(0, 100);
        BackgroundRenderer::drawPattern("dots", painter, 1920, 1080, Qt::black, tile);
    }
    auto centre = [&](double i, double j) {
        return QPoint(int(i * tile), int(100 + 1080 - j * tile));
    };
    for (auto [i, j] : {std::pair{0, 0}, {1, 1}, {39, 22}, {40, 23}, {40, 0}, {0, 23}})
        EXPECT_TRUE(isDark(image, centre(i, j))) << i << ", " << j;
    for (auto [i, j] : {std::pair{41, 0}, {0, 24}, {41, 24}})
        EXPECT_FALSE(isDark(image, centre(i, j))) << i << ", " << j;
    // Radius 3.888: the pixel 3 to 4 px from a centre is mostly dot, the one 4 to 5 px away not.
    const QPoint c = centre(10, 10);  // (486, 694) exactly
    EXPECT_TRUE(isDark(image, c + QPoint(3, 0)));
    EXPECT_FALSE(isDark(image, c + QPoint(4, 0)));
    EXPECT_TRUE(isDark(image, c + QPoint(0, 3)));
    EXPECT_FALSE(isDark(image, c + QPoint(0, 4)));
}

TEST(BackgroundRenderer, UnreadableImageFileGivesEvenDarkGrey) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString garbage = dir.filePath("garbage.png");
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    const std::string paths[] = {dir.filePath("deleted.png").toStdString(), garbage.toStdString()};
    for (const std::string& path : paths)
        for (const QSize size : {QSize(1, 1), QSize(52, 36), QSize(320, 180)}) {
            SCOPED_TRACE(::testing::Message()
                         << path << " at " << size.width() << "x" << size.height());
            expectEven(
                BackgroundRenderer::image(Background::image(path), size.width(), size.height()),
                QColor(26, 26, 26), 1);
        }
}

TEST(BackgroundRenderer, ImageFillsTheCanvasCroppedEquallyOnBothSides) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 20 x 40, four bands of 10 rows. On 80 x 40 it is scaled by 4 to 80 x 160 and 60 rows are cut
    // off at either end, leaving source rows 15 to 25: green above blue, split in the middle.
    const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), yellow(255, 255, 0);
    const std::string path =
        savePng(dir, "portrait.png", bands(20, 10, {red, green, blue, yellow}));
    const QImage image = BackgroundRenderer::image(Background::image(path), 80, 40);
    for (int x : {0, 40, 79}) {
        for (int y : {0, 8, 16}) expectColour(image, {x, y}, green, 2);
        for (int y : {24, 32, 39}) expectColour(image, {x, y}, blue, 2);
    }
}

TEST(BackgroundRenderer, DecodeBoundsTheLongestSide) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string wide = savePng(dir, "wide.png", bands(400, 50, {Qt::red, Qt::blue}));
    const std::string tall = savePng(dir, "tall.png", bands(25, 100, {Qt::red, Qt::blue}));
    const std::string sideways =
        saveSidewaysJpeg(dir, "sideways.jpg", bands(400, 100, {Qt::red, Qt::blue}));
    struct Case {
        const std::string& path;
        int maxPixels;
        QSize expected;
    };
    const Case cases[] = {
        {wide, 200, {200, 50}},
        {wide, 400, {400, 100}},
        {wide, 1000, {400, 100}},  // never scaled up here: drawing does that
        {tall, 100, {13, 100}},
        {sideways, 100, {50, 100}},  // stored 400 x 200, shown upright
        {sideways, 1000, {200, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.path << " within " << c.maxPixels);
        const std::optional<QImage> image = BackgroundRenderer::decode(c.path, c.maxPixels);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.expected);
    }
    EXPECT_FALSE(BackgroundRenderer::decode(dir.filePath("missing.png").toStdString(), 100));
}

TEST(BackgroundRenderer, EveryKindMatchesItsReviewedPicture) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Quadrants show both the crop and that the picture is not upside down.
    QImage quadrants(64, 48, QImage::Format_RGB32);
    {
        QPainter painter(&quadrants);
        painter.fillRect(0, 0, 32, 24, QColor("#E23D3D"));
        painter.fillRect(32, 0, 32, 24, QColor("#3DBE5A"));
        painter.fillRect(0, 24, 32, 24, QColor("#3D6FE2"));
        painter.fillRect(32, 24, 32, 24, QColor("#F2C94C"));
    }
    const std::string photo = savePng(dir, "quadrants.png", quadrants);
    const std::vector<Background> kinds = {
        Background::linearGradient("#FF7E5F", "#1A2A6C"),
        Background::color("#7C6CFF"),
        Background::image(photo),
        Background::gradient({"#F9D423", "#FF4E50", "#B33770"}, 45),
        Background::radial("#FFD200", "#1C0806"),
        Background::blobs("#17103A", {"#7C3AED", "#DB2777", "#06B6D4"}),
    };
    std::vector<QImage> cells;
    for (const Background& b : kinds) cells.push_back(BackgroundRenderer::image(b, 160, 90));
    mirvo::testing::expectMatchesGolden(contactSheet(cells, 3), "background_kinds.png");

    cells.clear();
    for (const char* kind :
         {"dots", "grid", "diagonal", "waves", "hex", "rings", "checker", "cross", "halftone"})
        cells.push_back(BackgroundRenderer::image(
            Background::pattern(kind, "#F4EFE6", "#1F2A44", 0.15), 160, 90));
    mirvo::testing::expectMatchesGolden(contactSheet(cells, 3), "background_patterns.png");
}

}  // namespace
