#include "render/TextOverlays.h"

#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <cmath>

#include "GoldenImage.h"
#include "Pixels.h"
#include "render/Fonts.h"

namespace {

using namespace mirvo;
using mirvo::testing::boundsOf;
using mirvo::testing::isWhite;
using mirvo::testing::pixelAt;

using Build = QImage (*)(const std::string&, double, double);

// What each overlay should look like on a 1920 x 1080 canvas: font size f = 0.032, 0.034 and
// 0.028 of the height, margins and letter spacing in pixels.
struct Kind {
    const char* name;
    Build build;
    Fonts::Design design;
    double f;
    double letterSpacing;
    double px;
    double py;
    int plateAlpha;  // of 255
};
// clang-format off
const Kind kChip{"chip", TextOverlays::chipImage, Fonts::Design::monospaced, 34.56, 0,
                 0.9 * 34.56, 0.5 * 34.56, 199};
const Kind kCaption{"caption", TextOverlays::captionImage, Fonts::Design::system, 36.72, 0,
                    0.85 * 36.72, 0.45 * 36.72, 184};
const Kind kChapter{"chapter", TextOverlays::chapterImage, Fonts::Design::system, 30.24,
                    0.02 * 30.24, 0.8 * 30.24, 0.42 * 30.24, 168};
// clang-format on

QFontMetricsF metricsOf(const Kind& k) {
    QFont font = Fonts::font(k.design, k.f, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, k.letterSpacing);
    return Fonts::metrics(font);
}

double advance(const Kind& k, const char* text) {
    return metricsOf(k).horizontalAdvance(QString::fromUtf8(text));
}

// Picture height for `lines` caption lines (one for chips and chapters).
int heightOf(const Kind& k, int lines) {
    const QFontMetricsF m = metricsOf(k);
    const double h = m.ascent() + m.descent();
    return int(std::ceil(2 * k.py + (lines - 1) * 0.25 * k.f + lines * h));
}

TEST(TextOverlays, SizesFollowTheCanvasHeight) {
    for (const Kind* k : {&kChip, &kCaption, &kChapter}) {
        for (const char* text : {"Ctrl+Shift+P", "\u2318\u23CE", ""}) {
            SCOPED_TRACE(std::string(k->name) + " \"" + text + "\"");
            const QImage image = k->build(text, 1920, 1080);
            EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(image.width(), int(std::ceil(advance(*k, text) + 2 * k->px)));
            EXPECT_EQ(image.height(), heightOf(*k, 1));
            // White text shows exactly when there is some.
            EXPECT_EQ(boundsOf(image, isWhite).isNull(), *text == 0);
        }
    }
    // An empty label is the plate alone: ⌈2 px⌉ wide.
    EXPECT_EQ(TextOverlays::chipImage("", 1920, 1080).width(), 63);
    EXPECT_EQ(TextOverlays::captionImage("", 1920, 1080).width(), 63);
    EXPECT_EQ(TextOverlays::chapterImage("", 1920, 1080).width(), 49);
    // Everything scales with the height only (the caption's wrap limit aside).
    EXPECT_EQ(TextOverlays::chipImage("Esc", 1280, 540).height(),
              TextOverlays::chipImage("Esc", 640, 540).height());
    EXPECT_NEAR(TextOverlays::chipImage("Esc", 1920, 540).height(), heightOf(kChip, 1) / 2.0, 1);
}

// Plates are rounded rectangles inset by one pixel: the chip and chapter a full pill, the
// caption corners of at most 0.55 f, however many lines it has.
TEST(TextOverlays, PlateCorners) {
    struct Case {
        const Kind* kind;
        const char* text;
        bool pill;
        int lines;
    };
    const Case cases[] = {
        {&kChip, "Ctrl+Shift+P", true, 1},
        {&kChapter, "Exporting the project", true, 1},
        {&kCaption, "One line", false, 1},
        {&kCaption, "A caption long enough to need two lines on a narrow canvas", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QImage image = c.kind->build(c.text, 800, 1080);
        const int W = image.width(), H = image.height();
        ASSERT_EQ(H, heightOf(*c.kind, c.lines));
        const double r = c.pill ? H / 2.0 - 1 : 0.55 * c.kind->f;
        // Where the arc of radius r (centred r + 1 in from the edges) crosses the middle of row 2.
        const double dy = r + 1 - 2.5;
        const double arcX = r + 1 - std::sqrt(r * r - dy * dy);
        const int outside = int(arcX) - 3, inside = int(arcX) + 3;
        for (bool mirrored : {false, true}) {
            // The bottom-right corner seen from the bottom-right.
            const auto at = [&](int x, int y) {
                return qAlpha(mirrored ? pixelAt(image, W - 1 - x, H - 1 - y)
                                       : pixelAt(image, x, y));
            };
            EXPECT_EQ(at(0, 0), 0);
            EXPECT_LE(at(outside, 2), 8) << outside;
            EXPECT_NEAR(at(inside, 2), c.kind->plateAlpha, 2) << inside;
            EXPECT_NEAR(at(W / 2, 2), c.kind->plateAlpha, 2);
            EXPECT_NEAR(at(3, H / 2), c.kind->plateAlpha, 2);
        }
        // The plate is the dark blue-grey of every overlay.
        const QRgb plate = pixelAt(image, W / 2, 2);
        EXPECT_NEAR(qRed(plate), 0.06 * c.kind->plateAlpha, 1.5);
        EXPECT_NEAR(qBlue(plate), 0.10 * c.kind->plateAlpha, 1.5);
    }
}

// On a 400-pixel-wide canvas a caption wraps beyond 288 pixels.
TEST(TextOverlays, CaptionWrapping) {
    const double limit = 0.72 * 400;
    struct Case {
        const char* text;
        const char* widestLine;  // the wider line of the best split
        int lines;
    };
    const Case cases[] = {
        {"Fits easily", "Fits easily", 1},
        {"MMMMMM ii MMM", "MMMMMM", 2},                         // the first split point is best
        {"MMM ii MMMMMM", "MMMMMM", 2},                         // the last one is
        {"Incomprehensibilities", "Incomprehensibilities", 2},  // one word and an empty line
        {"                                                  ", "", 2},  // no words at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(advance(kCaption, c.text) > limit, c.lines == 2) << "bad fixture";
        const QImage image = TextOverlays::captionImage(c.text, 400, 1080);
        EXPECT_EQ(image.width(), int(std::ceil(2 * kCaption.px + advance(kCaption, c.widestLine))));
        EXPECT_EQ(image.height(), heightOf(kCaption, c.lines));
        // Each line is centred on the plate.
        const double h = heightOf(kCaption, 1) - 2 * kCaption.py;
        for (int i = 0; i < c.lines; ++i) {
            const int top = int(kCaption.py + i * (h + 0.25 * kCaption.f));
            const QRect ink = boundsOf(image, isWhite, QRect(0, top, image.width(), int(h)));
            if (ink.isNull()) continue;
            EXPECT_NEAR((ink.left() + ink.right() + 1) / 2.0, image.width() / 2.0, 3) << i;
        }
    }
    // Just within the limit the caption stays on one line; just beyond it, it wraps.
    const char* text = "Right at the edge";
    const double w = advance(kCaption, text);
    EXPECT_EQ(TextOverlays::captionImage(text, w / 0.72 + 0.5, 1080).height(),
              heightOf(kCaption, 1));
    EXPECT_EQ(TextOverlays::captionImage(text, w / 0.72 - 0.5, 1080).height(),
              heightOf(kCaption, 2));
}

// Chips show key symbols that not every face has: each must come from one of our own faces
// rather than from whatever fontconfig would pick, and none may be missing.
TEST(GlyphCoverage, OurFacesDrawEveryKeySymbol) {
    const char* const texts[] = {
        "\u2191\u2193\u2190\u2192",                                      // arrows
        "\u23CE\u232B\u21E5\u2423\u238B\u2326\u2196\u2198\u21DE\u21DF",  // named keys
        "\u2303\u2325\u21E7\u2318",                                      // modifiers
        "\u203A\u2026\u00B7",  // card prompt, ellipsis, unknown key
        "Ctrl+Shift+P",
        "Esc",
    };
    struct Face {
        Fonts::Design design;
        QFont::Weight weight;
    };
    const Face faces[] = {
        {Fonts::Design::monospaced, QFont::DemiBold},  // chips
        {Fonts::Design::system, QFont::DemiBold},      // captions and chapters
        {Fonts::Design::system, QFont::Bold},          // card titles in each face
        {Fonts::Design::serif, QFont::Bold},           // "editorial"
        {Fonts::Design::monospaced, QFont::Bold},      // "mono"
        {Fonts::Design::rounded, QFont::Bold},         // "glow"
    };
    for (const Face& face : faces) {
        const QStringList families = Fonts::families(face.design);
        for (const char* text : texts) {
            const QString s = QString::fromUtf8(text);
            SCOPED_TRACE((families.front() + " " + s).toStdString());
            QTextLayout layout(s, Fonts::font(face.design, 30, face.weight));
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            qsizetype glyphs = 0;
            for (const QGlyphRun& run : layout.glyphRuns()) {
                EXPECT_TRUE(families.contains(run.rawFont().familyName()))
                    << run.rawFont().familyName().toStdString();
                for (quint32 index : run.glyphIndexes()) EXPECT_NE(index, 0u);
                glyphs += run.glyphIndexes().size();
            }
            EXPECT_EQ(glyphs, s.toUcs4().size());
        }
        EXPECT_EQ(QFontInfo(Fonts::font(face.design, 30, face.weight)).family().toStdString(),
                  families.front().toStdString());
    }
}

TEST(TextOverlays, Golden) {
    QImage canvas(640, 360, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor(0x4A, 0x6F, 0x8F));
    QPainter p(&canvas);
    const auto place = [&p](const QImage& image, double centreX, double y) {
        p.drawImage(QPointF(centreX - image.width() / 2.0, y), image);
    };
    place(TextOverlays::chapterImage("Chapter 2 \u00B7 Exporting", 640, 360), 320, 20);
    place(TextOverlays::chipImage("Ctrl+Shift+P", 640, 360), 220, 80);
    place(TextOverlays::chipImage("\u2191 \u23CE \u232B Esc", 640, 360), 420, 80);
    place(TextOverlays::captionImage("Let's open the command palette", 640, 360), 320, 160);
    place(TextOverlays::captionImage("Now we export the finished video with its captions and "
                                     "chapters into the shared team folder for review",
                                     640, 360),
          320, 250);
    p.end();
    mirvo::testing::expectMatchesGolden(canvas, "overlays.png", 40, 0.004);
}

}  // namespace
