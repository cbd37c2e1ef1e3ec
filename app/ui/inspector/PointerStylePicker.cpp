#include "app/ui/inspector/PointerStylePicker.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <utility>

#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/TilePaint.h"
#include "render/CursorSprite.h"

namespace mirvo::app {

namespace {

constexpr QSizeF kGlyph(44, 34);
constexpr qreal kNameGap = 6;
constexpr int kNamePixels = 10;
constexpr qreal kNameMinScale = 0.75;
constexpr QMarginsF kTilePadding(4, 8, 4, 8);
constexpr qreal kCornerRadius = 10;
constexpr int kTileSpacing = 8;
constexpr int kRowPadding = 2;

// `sprite` scaled to `height` with its aspect kept, under a soft dark shadow 1 pixel lower, as
// the pointer is seen over a light or dark picture. Drawn once per sprite, height and pixel ratio.
QPixmap pointerPicture(const QImage& sprite, qreal height, qreal ratio) {
    if (sprite.isNull()) return {};
    const QSizeF size(sprite.width() * height / sprite.height(), height);
    // Room for the shadow's blur and offset on every side.
    constexpr qreal kMargin = 3;
    const QSizeF canvas = size + QSizeF(2 * kMargin, 2 * kMargin);
    QPixmap picture((canvas * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF at(QPointF(kMargin, kMargin), size);

    QImage silhouette = sprite.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter ink(&silhouette);
        ink.setCompositionMode(QPainter::CompositionMode_SourceIn);
        ink.fillRect(silhouette.rect(), Qt::black);
    }
    // A blur of 1.5 pixels, approximated by the silhouette laid at offsets around its place:
    // black at 0.5 in the middle, fading towards the blur's edge.
    const qreal blur = 1.5;
    const QPointF shadowAt(0, 1);
    const std::pair<QPointF, qreal> taps[] = {
        {{0, 0}, 0.2},         {{-blur / 2, 0}, 0.1}, {{blur / 2, 0}, 0.1},
        {{0, -blur / 2}, 0.1}, {{0, blur / 2}, 0.1},  {{-blur, 0}, 0.05},
        {{blur, 0}, 0.05},     {{0, -blur}, 0.05},    {{0, blur}, 0.05},
    };
    for (const auto& [offset, opacity] : taps) {
        painter.setOpacity(opacity);
        painter.drawImage(at.translated(shadowAt + offset), silhouette);
    }
    painter.setOpacity(1);
    painter.drawImage(at, sprite);
    return picture;
}

// The kept picture of a sprite: tiles repaint on every hover and click.
const QPixmap& keptPointer(const QImage& sprite, qreal height, qreal ratio, QPixmap& kept) {
    if (kept.isNull() || !qFuzzyCompare(kept.devicePixelRatio(), ratio))
        kept = pointerPicture(sprite, height, ratio);
    return kept;
}

class PointerTile final : public QAbstractButton {
  public:
    PointerTile(PointerStylePicker::Option option, QWidget* parent)
        : QAbstractButton(parent), m_id(std::move(option.id)) {
        setText(option.name);
        setObjectName(QStringLiteral("pointerTile:") + m_id);
        setAccessibleName(option.name + QStringLiteral(" pointer"));
        // Checked shows the selection; the picker sets it, a click never toggles it.
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    const QString& id() const { return m_id; }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(nameFont());
        return QSizeF(kGlyph.width() + kTilePadding.left() + kTilePadding.right(),
                      kTilePadding.top() + kGlyph.height() + kNameGap + metrics.height() +
                          kTilePadding.bottom())
            .toSize();
    }
    QSize minimumSizeHint() const override {
        return {kGlyph.toSize().width(), sizeHint().height()};
    }

  protected:
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        const QRectF area(rect());

        // The border lies inside the shape: its line's centre half a pixel in from the edge.
        const QRectF shape = area.adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = theme::accentA();
        fill.setAlphaF(0.3f);
        QColor border = theme::accentA();
        border.setAlphaF(0.9f);
        painter.setBrush(selected ? fill : theme::white(0.05));
        painter.setPen(QPen(selected ? border : theme::cardStroke(), 1));
        painter.drawRoundedRect(shape, kCornerRadius - 0.5, kCornerRadius - 0.5);
        if (hasFocus()) {
            QPainterPath outline;
            outline.addRoundedRect(area.adjusted(1, 1, -1, -1), kCornerRadius - 1,
                                   kCornerRadius - 1);
            tilePaint::focusOutline(painter, outline);
        }

        const QColor foreground = selected ? QColor(Qt::white) : theme::secondaryText();
        const QFont name = nameFont(selected);
        const QFontMetricsF metrics(name);
        const qreal contentHeight = kGlyph.height() + kNameGap + metrics.height();
        const qreal top = area.top() + (area.height() - contentHeight) / 2;
        const QRectF glyph(QPointF(area.center().x() - kGlyph.width() / 2, top), kGlyph);
        drawGlyph(painter, glyph, foreground);

        // A name too wide for the tile shrinks, down to 0.75 of its size.
        tilePaint::fittedTitle(
            painter, text(), name, foreground, area.center().x(), glyph.bottom() + kNameGap,
            area.width() - kTilePadding.left() - kTilePadding.right(), kNameMinScale);
    }

  private:
    QFont nameFont(bool selected = true) const {
        return theme::pixelFont(font(), kNamePixels, selected ? QFont::DemiBold : QFont::Medium);
    }

    // The picture of the tile's style in `box`, compared exactly by id.
    void drawGlyph(QPainter& painter, const QRectF& box, const QColor& foreground) {
        const QPointF centre = box.center();
        const qreal ratio = devicePixelRatioF();
        const auto drawCentred = [&](const QPixmap& picture) {
            const QSizeF shown = QSizeF(picture.size()) / picture.devicePixelRatio();
            painter.drawPixmap(centre - QPointF(shown.width() / 2, shown.height() / 2), picture);
        };
        if (m_id == QLatin1String("arrow")) {
            drawCentred(keptPointer(CursorSprite::arrow(), 32, ratio, m_picture));
        } else if (m_id == QLatin1String("hand")) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(theme::white(0.35), 1.5));
            // Stroked inside its 32-pixel circle.
            painter.drawEllipse(centre, 16 - 0.75, 16 - 0.75);
            drawCentred(keptPointer(CursorSprite::pointingHand(), 28, ratio, m_picture));
        } else if (m_id == QLatin1String("circle")) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme::white(0.22));
            painter.drawEllipse(centre, 13, 13);
            painter.setBrush(theme::white(0.95));
            painter.drawEllipse(centre, 6, 6);
        } else {
            drawCentred(IconSet::pixmap(IconSet::Symbol::cursorarrowSlash, QSize(20, 20), ratio,
                                        foreground));
        }
    }

    QString m_id;
    QPixmap m_picture;
};

}  // namespace

PointerStylePicker::PointerStylePicker(std::vector<Option> options, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pointerStylePicker"));
    setAccessibleName(QStringLiteral("Pointer style"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, kRowPadding, 0, kRowPadding);
    row->setSpacing(kTileSpacing);
    for (Option& option : options) {
        auto* tile = new PointerTile(std::move(option), this);
        connect(tile, &QAbstractButton::clicked, this, [this, tile] { emit chosen(tile->id()); });
        row->addWidget(tile, 1);
        m_tiles.push_back(tile);
    }
}

void PointerStylePicker::setSelection(const QString& id) {
    for (QAbstractButton* tile : m_tiles)
        tile->setChecked(static_cast<PointerTile*>(tile)->id() == id);
}

}  // namespace mirvo::app
