#include "app/ui/inspector/MusicChip.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr qreal kDisabledOpacity = 0.4;
constexpr qreal kPressedOpacity = 0.7;

}  // namespace

MusicChip::MusicChip(const QString& text, IconSet::Symbol icon, bool accent, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_accent(accent) {
    setText(text);
    setFont(theme::pixelFont(font(), kTextPixels, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize MusicChip::sizeHint() const {
    const QFontMetrics metrics(font());
    return {kPadX + kIconPixels + kSpacing + metrics.horizontalAdvance(text()) + kPadX,
            kPadY + std::max(metrics.height(), kIconPixels) + kPadY};
}

QSize MusicChip::minimumSizeHint() const {
    // The columns may shrink the chip to its padding; the label is then cut short with an
    // ellipsis rather than widening the grid.
    return {2 * kPadX + kIconPixels, sizeHint().height()};
}

void MusicChip::setChosen(bool chosen) {
    if (chosen == m_chosen) return;
    m_chosen = chosen;
    update();
}

void MusicChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(kDisabledOpacity);
    else if (isDown())
        painter.setOpacity(kPressedOpacity);

    // The border lies inside the capsule: half a pixel in from the edge.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = shape.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(shape, radius, radius);
    const bool tinted = m_accent || m_chosen;
    QColor fill = tinted ? theme::accentA() : theme::white(0.06);
    if (tinted) fill.setAlphaF(m_chosen ? 0.45f : 0.16f);
    QColor stroke = tinted ? theme::accentA() : theme::cardStroke();
    if (tinted) stroke.setAlphaF(m_chosen ? 0.9f : 0.5f);
    painter.fillPath(capsule, fill);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(capsule);

    const QFontMetrics metrics(font());
    const int room = width() - 2 * kPadX - kIconPixels - kSpacing;
    const QString label = metrics.elidedText(text(), Qt::ElideRight, std::max(room, 0));
    const int content = kIconPixels + kSpacing + metrics.horizontalAdvance(label);
    const int left = std::max(kPadX, (width() - content) / 2);
    const QColor ink = Qt::white;
    const int iconTop = (height() - kIconPixels) / 2;
    painter.drawPixmap(
        QPoint(left, iconTop),
        IconSet::pixmap(m_icon, QSize(kIconPixels, kIconPixels), devicePixelRatioF(), ink));
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRect(left + kIconPixels + kSpacing, 0, width(), height()),
                     Qt::AlignLeft | Qt::AlignVCenter, label);
}

}  // namespace mirvo::app
