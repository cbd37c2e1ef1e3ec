#include <gtest/gtest.h>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <optional>
#include <utility>

#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/CardHeader.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/GlowButton.h"
#include "app/ui/kit/GradientTile.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/TilePaint.h"

namespace mirvo::app {
namespace {

// What the widget itself draws, on a clear picture (a window's grab would fill its background).
QImage picture(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The columns that hold ink in `image`, as [first, last]; none: {-1, -1}.
std::pair<int, int> inkColumns(const QImage& image) {
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y).alpha() > 0) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// A tile's title keeps its size while it fits its room, shrinks to the room when wider, but not
// below its least scale; always centred on its centre.
TEST(TilePaint, TitleShrinksToItsRoomDownToItsLeastScale) {
    QFont font = theme::pixelFont(QFont(), 12, QFont::DemiBold);
    const QString text = QStringLiteral("Magnified");
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    const struct {
        const char* what;
        qreal room;
        qreal minScale;
        qreal width;  // of the ink, give or take the glyphs' side bearings
    } cases[] = {
        {"room to spare", natural * 2, 0.8, natural},
        {"a little too wide", natural * 0.9, 0.8, natural * 0.9},
        {"far too wide", natural * 0.5, 0.75, natural * 0.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QImage image(400, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            tilePaint::fittedTitle(painter, text, font, Qt::white, 200, 5, c.room, c.minScale);
        }
        const auto [first, last] = inkColumns(image);
        ASSERT_GE(first, 0);
        EXPECT_NEAR(last - first + 1, c.width, 4);
        EXPECT_NEAR((first + last + 1) / 2.0, 200, 2);
    }
}

// The symbol is 0.48 of the tile unless sized, the corners 0.3 of it; the corner shows in the
// drawing, not only in the numbers.
TEST(GradientTile, SymbolAndCornerFollowTheSize) {
    const struct {
        qreal size;
        std::optional<qreal> iconSize;
        qreal icon;
        qreal corner;
    } cases[] = {{40, std::nullopt, 19.2, 12}, {26, std::nullopt, 12.48, 7.8}, {40, 10, 10, 12}};
    for (const auto& c : cases) {
        GradientTile tile(IconSet::Symbol::musicNote, {Qt::red, Qt::blue}, c.size, c.iconSize);
        EXPECT_EQ(tile.size(), QSize(int(c.size), int(c.size))) << c.size;
        EXPECT_DOUBLE_EQ(tile.iconSize(), c.icon) << c.size;
        EXPECT_DOUBLE_EQ(tile.cornerRadius(), c.corner) << c.size;
    }
    GradientTile tile(IconSet::Symbol::musicNote, {Qt::red}, 40);
    tile.setGraphicsEffect(nullptr);  // the shadow is not what is looked at here
    const QImage image = picture(tile);
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);         // cut off by the rounded corner
    EXPECT_EQ(image.pixelColor(20, 1), QColor(Qt::red));  // the straight top edge
}

TEST(CardHeader, SubtitleOnlyWhenGivenAndTheRowTakesTheWidth) {
    for (const std::optional<QString>& subtitle :
         {std::optional<QString>(), std::optional(QStringLiteral("Under the title"))}) {
        QWidget holder;
        auto* layout = new QVBoxLayout(&holder);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* header = new CardHeader(IconSet::Symbol::musicNoteList, {Qt::red, Qt::blue},
                                      QStringLiteral("Title"), subtitle, &holder);
        layout->addWidget(header);
        layout->addStretch(1);
        holder.resize(400, 120);
        holder.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
        EXPECT_EQ(header->width(), 400);
        const auto labels = header->findChildren<QLabel*>();
        EXPECT_EQ(labels.size(), subtitle ? 2 : 1);
        EXPECT_EQ(header->titleLabel()->text(), "Title");
        if (subtitle) {
            ASSERT_NE(header->subtitleLabel(), nullptr);
            EXPECT_TRUE(header->subtitleLabel()->isVisible());
            EXPECT_EQ(header->subtitleLabel()->text(), *subtitle);
            EXPECT_EQ(header->subtitleLabel()->textFormat(), Qt::PlainText);
        } else {
            EXPECT_EQ(header->subtitleLabel(), nullptr);
        }
    }
}

// The card's padding keeps its content off the edge; without padding the content touches it.
TEST(GlassCard, PaddingInsetsTheContent) {
    const struct {
        std::optional<qreal> padding;
        int inset;
    } cases[] = {{std::nullopt, 0}, {0, 0}, {8, 8}};
    for (const auto& c : cases) {
        GlassCard card(10, c.padding);
        auto* layout = new QHBoxLayout(&card);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* content = new QWidget(&card);
        layout->addWidget(content);
        card.resize(200, 60);
        card.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
        EXPECT_EQ(content->geometry(),
                  QRect(0, 0, 200, 60).adjusted(c.inset, c.inset, -c.inset, -c.inset))
            << c.inset;
    }
}

// Pressed, the whole button dims to 0.8 and shrinks about its centre; released, it comes back.
TEST(GlowButton, PressedLookDimsAndShrinks) {
    GlowButton button(QStringLiteral("Search for music"), true);
    button.setGraphicsEffect(nullptr);  // the glow would only blur the edge looked at
    button.resize(button.sizeHint());
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    auto* press = button.findChild<QVariantAnimation*>();
    ASSERT_NE(press, nullptr);
    const auto look = [&] {
        press->setCurrentTime(press->duration());  // the end of the easing
        return picture(button);
    };
    const QPoint centre = button.rect().center();
    const QPoint edge(0, centre.y());  // the capsule's far left, at half height
    const QImage released = look();
    EXPECT_EQ(released.pixelColor(centre.x(), 2).alpha(), 255);
    EXPECT_GT(released.pixelColor(edge).alpha(), 100);

    QTest::mousePress(&button, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(button.isDown());
    const QImage pressed = look();
    EXPECT_NEAR(pressed.pixelColor(centre.x(), 2).alpha(), 204, 3);
    EXPECT_LT(pressed.pixelColor(edge).alpha(), released.pixelColor(edge).alpha() / 2);

    QTest::mouseRelease(&button, Qt::LeftButton, {}, centre);
    EXPECT_EQ(look(), released);

    // A button that would do nothing must not look like one that would.
    button.setEnabled(false);
    EXPECT_NEAR(look().pixelColor(centre.x(), 2).alpha(), 115, 3);
}

// The window background: the dark gradient from top to bottom, a purple glow spreading from
// above the top edge three tenths across, a teal one from below the bottom right; a corner out
// of both glows' reach is the gradient alone.
TEST(ThemeControls, BackgroundGlowsLieOffItsEdges) {
    QImage image(1000, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        AppBackground::paint(painter, QRectF(image.rect()));
    }
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
               std::abs(a.blue() - b.blue()) <= 1 && a.alpha() == 255;
    };
    // 724 pixels from the purple glow's centre (300, -60), 950 from the teal one's (950, 630).
    EXPECT_TRUE(near(image.pixelColor(0, 599), theme::bgBottom()));
    // Under the purple glow's centre the top is lighter and bluer than the top's own colour...
    const QColor underPurple = image.pixelColor(300, 0);
    EXPECT_GT(underPurple.blue(), theme::bgTop().blue() + 15);
    EXPECT_GT(underPurple.red(), theme::bgTop().red() + 8);
    // ...and far right along the top, 640 pixels away, it has faded out.
    EXPECT_TRUE(near(image.pixelColor(999, 0), theme::bgTop()));
    // Above the teal glow's centre the bottom takes its green.
    EXPECT_GT(image.pixelColor(950, 599).green(), theme::bgBottom().green() + 10);
}

}  // namespace
}  // namespace mirvo::app
