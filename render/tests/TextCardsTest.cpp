#include "render/TextCards.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>

#include "GoldenImage.h"
#include "Pixels.h"
#include "render/Fonts.h"

namespace {

using namespace mirvo;
using mirvo::testing::boundsOf;
using mirvo::testing::isRed;
using mirvo::testing::isWhite;
using mirvo::testing::pixelAt;

// Cards are tested on the 480 x 270 canvas of the card preview.
constexpr double kW = 480, kH = 270;
constexpr double kT = 0.082 * kH;  // title size of every design but "mono"
constexpr const char* kRed = "#FF0000";

TextCard cardOf(std::string design, std::string title = "Shipping the new export flow",
                std::optional<std::string> subtitle = "A five-minute walkthrough",
                std::string accent = "#7C6CFF") {
    return TextCard{std::move(title), std::move(subtitle), 2.2, std::move(design),
                    std::move(accent)};
}

// What each design's title looks like: face, size T and kerning as fractions, wrap limit.
struct TitleStyle {
    const char* design;
    Fonts::Design face;
    double size;     // × outH
    double kerning;  // × T
    double wrapLimit;
    const char* prefix;
};
const TitleStyle kTitleStyles[] = {
    {"classic", Fonts::Design::system, 0.082, -0.02, 0.8, ""},
    {"editorial", Fonts::Design::serif, 0.082, -0.01, 0.62, ""},
    {"mono", Fonts::Design::monospaced, 0.062, -0.02, 0.62, "\u203A "},
    {"pill", Fonts::Design::system, 0.082, -0.02, 0.8, ""},
    {"underline", Fonts::Design::system, 0.082, -0.02, 0.8, ""},
    {"glow", Fonts::Design::rounded, 0.082, -0.02, 0.8, ""},
    {"neon", Fonts::Design::system, 0.082, -0.02, 0.8, ""},  // unknown: like "classic"
};

double titleWidth(const TitleStyle& s, const std::string& title, double outH) {
    QFont font = Fonts::font(s.face, s.size * outH, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, s.kerning * s.size * outH);
    return Fonts::metrics(font).horizontalAdvance(QString::fromStdString(s.prefix + title));
}

TEST(TextCards, PlacementFadesAndZooms) {
    struct Case {
        double duration;
        double progress;
        double alpha;
        double scale;
    };
    const Case cases[] = {
        {2.2, 0, 0, 1.03},                      // transparent and 103 % at the start
        {2.2, 0.35 / 2.2, 1, 1.0068467078},     // opaque from 0.35 s, still easing
        {2.2, 0.5, 1, 1},                       // settled after 0.9 s
        {2.2, 1, 0, 1},                         // faded out at the end
        {0.5, 0.5, 0.25 / 0.35, 1.0113014403},  // too short to reach full opacity
        {0, 0, 0, 1.03},                        // no time: never visible
        {0, 0.5, 0, 1.03},
        {0, 1, 0, 1.03},
    };
    for (const Case& c : cases) {
        TextCard card = cardOf("classic");
        card.duration = c.duration;
        const TextCards::Placement at = TextCards::placement(card, c.progress, {200, 100}, kW, kH);
        EXPECT_NEAR(at.alpha, c.alpha, 1e-9) << c.duration << " " << c.progress;
        EXPECT_NEAR(at.scale, c.scale, 1e-9) << c.duration << " " << c.progress;
    }
}

TEST(TextCards, PlacementOnTheCanvas) {
    for (const TitleStyle& s : kTitleStyles) {
        SCOPED_TRACE(s.design);
        const TextCards::Placement at =
            TextCards::placement(cardOf(s.design), 0, {200, 100}, kW, kH);
        EXPECT_DOUBLE_EQ(at.rect.width(), 206);
        EXPECT_DOUBLE_EQ(at.rect.height(), 103);
        if (std::string(s.design) == "editorial" || std::string(s.design) == "mono") {
            // Grows up and to the right from a corner 9 % in and 14 % up from the bottom.
            EXPECT_DOUBLE_EQ(at.rect.left(), 0.09 * kW);
            EXPECT_DOUBLE_EQ(at.rect.top() + at.rect.height(), 0.86 * kH);
        } else {
            EXPECT_DOUBLE_EQ(at.rect.center().x(), kW / 2);
            EXPECT_DOUBLE_EQ(at.rect.center().y(), kH / 2);
        }
    }
}

TEST(TextCards, CacheKeyLeavesOutTheDuration) {
    TextCard a = cardOf("pill", "Title", "Sub", "#112233");
    EXPECT_EQ(TextCards::cacheKey(a), "Title\x1FSub\x1Fpill\x1F#112233");
    TextCard b = a;
    b.duration = 9;
    EXPECT_EQ(TextCards::cacheKey(a), TextCards::cacheKey(b));
    b.subtitle.reset();
    EXPECT_EQ(TextCards::cacheKey(b), "Title\x1F\x1Fpill\x1F#112233");
    for (auto change : {&TextCard::title, &TextCard::design, &TextCard::accentHex}) {
        TextCard c = a;
        c.*change += "x";
        EXPECT_NE(TextCards::cacheKey(a), TextCards::cacheKey(c));
    }
}

TEST(TextCards, UnknownDesignsAndEmptySubtitles) {
    const QImage classic = TextCards::textCardImage(cardOf("classic"), kW, kH, false);
    for (const char* other : {"neon", "", "Classic"})
        EXPECT_EQ(TextCards::textCardImage(cardOf(other), kW, kH, false), classic) << other;

    for (const TitleStyle& s : kTitleStyles) {
        SCOPED_TRACE(s.design);
        const QImage none = TextCards::textCardImage(cardOf(s.design, "Title", {}), kW, kH, false);
        EXPECT_EQ(TextCards::textCardImage(cardOf(s.design, "Title", ""), kW, kH, false), none);
        EXPECT_GT(
            TextCards::textCardImage(cardOf(s.design, "Title", "Sub"), kW, kH, false).height(),
            none.height());
    }
}

// A title wraps into two lines only when it is wider than the design's limit; the subtitle never
// wraps and widens the block instead.
TEST(TextCards, TitleWrapping) {
    const std::string title = "Quarterly planning review";
    for (const TitleStyle& s : kTitleStyles) {
        SCOPED_TRACE(s.design);
        const auto image = [&](double outW, std::optional<std::string> subtitle = {}) {
            return TextCards::textCardImage(cardOf(s.design, title, subtitle), outW, kH, false);
        };
        const int oneLine = image(10000).height();
        const double fits = titleWidth(s, title, kH) / s.wrapLimit;
        EXPECT_EQ(image(fits + 2).height(), oneLine);
        EXPECT_GT(image(fits - 2).height(), oneLine + 0.8 * s.size * kH);

        const std::string longSubtitle(120, 'w');
        const QImage wide = image(fits + 2, longSubtitle);
        EXPECT_EQ(wide.height(), image(fits + 2, "w").height());
        EXPECT_GT(wide.width(), fits + 2);
    }
}

// "mono" draws the angle mark in the accent colour and the rest of the title in the text
// colour, also when the mark ends up alone on the first line.
TEST(TextCards, MonoPrompt) {
    QFont font = Fonts::font(Fonts::Design::monospaced, 0.062 * kH, QFont::Bold);
    const double promptEnd = 8 + Fonts::metrics(font).horizontalAdvance(QStringLiteral("\u203A "));

    const QImage oneLine =
        TextCards::textCardImage(cardOf("mono", "Deploy", {}, kRed), kW, kH, false);
    const QRect mark = boundsOf(oneLine, isRed), text = boundsOf(oneLine, isWhite);
    ASSERT_FALSE(mark.isNull());
    ASSERT_FALSE(text.isNull());
    EXPECT_GE(mark.left(), 8);
    EXPECT_LT(mark.right(), promptEnd);
    EXPECT_GT(text.left(), promptEnd - 1);

    // A word too wide for the line leaves the mark alone above it, with nothing after it.
    const QImage split = TextCards::textCardImage(
        cardOf("mono", "Supercalifragilisticexpialidocious", {}, kRed), kW, kH, false);
    EXPECT_GT(split.height(), oneLine.height() + 0.062 * kH);
    const QRect splitMark = boundsOf(split, isRed), word = boundsOf(split, isWhite);
    ASSERT_FALSE(splitMark.isNull());
    ASSERT_FALSE(word.isNull());
    EXPECT_GT(word.top(), splitMark.bottom());
}

// A title of spaces only, too wide for its line, gives empty lines (and for "mono" the mark
// alone) rather than reading past its words.
TEST(TextCards, TitlesWithoutWords) {
    const std::string spaces(300, ' ');
    for (const char* design : {"classic", "mono", "underline"}) {
        SCOPED_TRACE(design);
        const QImage image =
            TextCards::textCardImage(cardOf(design, spaces, {}, kRed), kW, kH, false);
        const QImage plain = TextCards::textCardImage(cardOf(design, "X", {}, kRed), kW, kH, false);
        EXPECT_GT(image.height(), plain.height());
        EXPECT_TRUE(boundsOf(image, isWhite).isNull());
        EXPECT_EQ(boundsOf(image, isRed).isNull(), std::string(design) == "classic");
    }
}

// Decorations in the accent colour: a short bar above an editorial title, a bar under the last
// underline title line (at least 2.2 T wide, centred, with or without subtitle, also under an
// empty second line), a glow behind glow titles, nothing for the others.
TEST(TextCards, AccentDecorations) {
    const TitleStyle& system = kTitleStyles[0];
    const std::string longTitle = "Quarterly results and what comes next";
    struct Case {
        const char* design;
        std::string title;
        std::optional<std::string> subtitle;
        double outW;
        double barWidth;  // 0: no bar
    };
    // Titles are wider than 2.2 T: the block is only as wide as its text and margins, and a
    // bar wider than that would be cut at its edges.
    const Case cases[] = {
        {"classic", "Intro", "Sub", kW, 0},
        {"pill", "Intro", "Sub", kW, 0},
        {"editorial", "Intro", "Sub", kW, 1.6 * kT},
        {"underline", "Intro", {}, kW, 2.2 * kT},
        {"underline", "Intro", "Sub", kW, 2.2 * kT},
        {"underline", longTitle, {}, 2000, 0.38 * titleWidth(system, longTitle, kH)},
        {"underline", "Supercalifragilistic", {}, 150, 2.2 * kT},  // under the empty line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.design) + " " + c.title);
        const QImage image = TextCards::textCardImage(cardOf(c.design, c.title, c.subtitle, kRed),
                                                      c.outW, kH, false);
        const QRect bar = boundsOf(image, isRed), text = boundsOf(image, isWhite);
        if (c.barWidth == 0) {
            EXPECT_TRUE(bar.isNull());
            continue;
        }
        ASSERT_FALSE(bar.isNull());
        EXPECT_NEAR(bar.width(), c.barWidth, 1.5);
        if (std::string(c.design) == "editorial") {
            EXPECT_EQ(bar.topLeft(), QPoint(8, 8));
            EXPECT_NEAR(bar.height(), 0.12 * kT, 1.5);
            EXPECT_GT(text.top(), bar.bottom() + 0.3 * kT);
        } else {
            EXPECT_NEAR(bar.center().x() + 0.5, image.width() / 2.0, 1);
            EXPECT_NEAR(bar.height(), 0.09 * kT, 1.5);
            // Under the title, or under its empty second line.
            const double gap = c.outW == 150 ? kT : 0;
            EXPECT_GT(bar.top(), text.bottom() + gap);
        }
    }

    // The glow tints the surroundings of the title; without it no pixel leans to the accent.
    const auto reddish = [](QRgb p) { return qAlpha(p) > 40 && qRed(p) > qGreen(p) + 30; };
    const auto tinted = [&](const char* design) {
        const QImage image =
            TextCards::textCardImage(cardOf(design, "Hi", {}, kRed), kW, kH, false);
        return !boundsOf(image, reddish).isNull();
    };
    EXPECT_TRUE(tinted("glow"));
    EXPECT_FALSE(tinted("classic"));
}

// The accent follows the renderer's one hex rule: the first character is dropped whatever it
// is, the rest read as hexadecimal, its low 24 bits as red, green and blue.
TEST(TextCards, AccentColourFromHex) {
    struct Case {
        const char* hex;
        QRgb rgb;
    };
    const Case cases[] = {
        {"#7C6CFF", qRgb(0x7C, 0x6C, 0xFF)}, {"#FFF", qRgb(0, 0x0F, 0xFF)},
        {"7C6CFF", qRgb(0x0C, 0x6C, 0xFF)},  {"#12345678", qRgb(0x34, 0x56, 0x78)},
        {"# 0x00ff00", qRgb(0, 0xFF, 0)},    {"#zz", qRgb(0, 0, 0)},
    };
    for (const Case& c : cases) {
        // Inside the editorial bar, which starts at the top-left margin (8, 8).
        const QImage image =
            TextCards::textCardImage(cardOf("editorial", "Intro", {}, c.hex), kW, kH, false);
        EXPECT_EQ(pixelAt(image, 12, 8), c.rgb) << c.hex;
    }
}

// On a light background the text is near-black and the pill plate darkens instead of lightening.
TEST(TextCards, LightBackground) {
    struct Case {
        bool light;
        int text;    // grey level of opaque text
        QRgb plate;  // premultiplied
    };
    const Case cases[] = {{false, 255, qRgba(26, 26, 26, 26)}, {true, 20, qRgba(0, 0, 0, 15)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.light);
        const QImage pill = TextCards::textCardImage(cardOf("pill"), kW, kH, c.light);
        const QRgb plate = pixelAt(pill, pill.width() / 2, 5);
        EXPECT_NEAR(qRed(plate), qRed(c.plate), 1);
        EXPECT_NEAR(qAlpha(plate), qAlpha(c.plate), 1);

        const QImage classic = TextCards::textCardImage(cardOf("classic"), kW, kH, c.light);
        int opaque = 0;
        for (int y = 0; y < classic.height(); ++y) {
            for (int x = 0; x < classic.width(); ++x) {
                const QRgb p = pixelAt(classic, x, y);
                if (qAlpha(p) < 255) continue;
                ++opaque;
                EXPECT_NEAR(qRed(p), c.text, 1);
                EXPECT_NEAR(qBlue(p), c.text, 1);
            }
        }
        EXPECT_GT(opaque, 100);
    }
}

// The glow title is the line drawn with its halo and then drawn again over it: its ink is that of
// the line laid down twice, whose antialiased edges are fuller than one layer's.
TEST(TextCards, GlowTitleInkIsTwoLayersOfText) {
    // A black glow under white text leaves the red channel to the text alone: its coverage.
    const std::string title = "Shipping it";
    const QImage card =
        TextCards::textCardImage(cardOf("glow", title, {}, "#000000"), kW, kH, false);
    const TitleStyle& glow = kTitleStyles[5];
    ASSERT_STREQ(glow.design, "glow");
    QFont font = Fonts::font(glow.face, kT, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, glow.kerning * kT);
    const QFontMetricsF m = Fonts::metrics(font);
    const QString text = QString::fromStdString(title);
    const QPointF baseline((card.width() - m.horizontalAdvance(text)) / 2, 0.6 * kT + m.ascent());
    const auto ink = [](const QImage& image) {
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) sum += qRed(pixelAt(image, x, y));
        return sum;
    };
    const auto layers = [&](int count) {
        QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(Qt::white);
        for (int i = 0; i < count; ++i) p.drawText(baseline, text);
        return image;
    };
    const double drawn = ink(card), once = ink(layers(1)), twice = ink(layers(2));
    ASSERT_GT(twice, once * 1.02);  // the second layer shows at this size
    EXPECT_NEAR(drawn / twice, 1, 0.002);
}

// The frame the card preview shows at the middle of a card: the block over a plain background.
QImage cardFrame(const TextCard& card, QColor background, bool light) {
    QImage frame(int(kW), int(kH), QImage::Format_ARGB32_Premultiplied);
    frame.fill(background);
    const QImage block = TextCards::textCardImage(card, kW, kH, light);
    const TextCards::Placement at = TextCards::placement(card, 0.5, block.size(), kW, kH);
    QPainter p(&frame);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(at.alpha);
    p.drawImage(at.rect, block);
    return frame;
}

TEST(TextCards, Golden) {
    const QColor dark(0x1B, 0x1F, 0x2E), light(0xF3, 0xEF, 0xE6);
    for (const TitleStyle& s : kTitleStyles) {
        if (std::string(s.design) == "neon") continue;
        SCOPED_TRACE(s.design);
        mirvo::testing::expectMatchesGolden(cardFrame(cardOf(s.design), dark, false),
                                            std::string("card-") + s.design + ".png", 40, 0.004);
    }
    mirvo::testing::expectMatchesGolden(cardFrame(cardOf("pill"), light, true),
                                        "card-pill-light.png", 40, 0.004);
}

}  // namespace
