#include "app/ui/kit/GradientTile.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>
#include <utility>

#include "app/ui/kit/Theme.h"

namespace mirvo::app {

GradientTile::GradientTile(IconSet::Symbol icon, QList<QColor> colors, qreal size,
                           std::optional<qreal> iconSize, QWidget* parent)
    : QWidget(parent),
      m_icon(icon),
      m_colors(std::move(colors)),
      m_size(size),
      m_iconSize(iconSize.value_or(size * 0.48)) {
    const int edge = int(std::ceil(size));
    setFixedSize(edge, edge);
    // Without colours the shadow would be clear: no effect at all then.
    if (!m_colors.isEmpty()) {
        QColor colour = m_colors.front();
        colour.setAlphaF(0.45f);
        theme::dropShadow(*this, colour, 6, 2);
    }
}

void GradientTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, m_size, m_size);
    if (!m_colors.isEmpty()) {
        QLinearGradient fill(tile.topLeft(), tile.bottomRight());
        if (m_colors.size() == 1) {
            fill.setColorAt(0, m_colors.front());
            fill.setColorAt(1, m_colors.front());
        } else {
            for (qsizetype i = 0; i < m_colors.size(); ++i)
                fill.setColorAt(qreal(i) / qreal(m_colors.size() - 1), m_colors[i]);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(tile, cornerRadius(), cornerRadius());
    }
    const qreal ratio = devicePixelRatioF();
    const QPixmap symbol = IconSet::pixmap(
        m_icon, QSize(int(std::ceil(m_iconSize)), int(std::ceil(m_iconSize))), ratio, Qt::white);
    const QSizeF shown = QSizeF(symbol.size()) / ratio;
    painter.drawPixmap(QPointF((m_size - shown.width()) / 2, (m_size - shown.height()) / 2),
                       symbol);
}

}  // namespace mirvo::app
