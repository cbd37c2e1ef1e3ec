#include "app/ui/kit/GlassCard.h"

#include <QPainter>

#include "app/ui/kit/Theme.h"

namespace mirvo::app {

GlassCard::GlassCard(qreal corner, std::optional<qreal> padding, QWidget* parent)
    : QWidget(parent), m_corner(corner) {
    const int inset = qRound(padding.value_or(0));
    setContentsMargins(inset, inset, inset, inset);
    theme::dropShadow(*this, QColor::fromRgbF(0, 0, 0, 0.25f), 14, 6);
}

void GlassCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border lies inside the shape: its line's centre half a pixel in from the edge.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(theme::cardStroke(), 1));
    painter.setBrush(theme::cardFill());
    painter.drawRoundedRect(shape, m_corner - 0.5, m_corner - 0.5);
}

}  // namespace mirvo::app
