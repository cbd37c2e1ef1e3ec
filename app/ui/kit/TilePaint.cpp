#include "app/ui/kit/TilePaint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/ui/kit/Theme.h"

namespace mirvo::app::tilePaint {

void fittedTitle(QPainter& painter, const QString& text, const QFont& font, const QColor& colour,
                 qreal centreX, qreal top, qreal room, qreal minScale) {
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(text);
    const qreal scale = width > room ? std::max(minScale, room / width) : 1.0;
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    painter.translate(centreX, top);
    painter.scale(scale, scale);
    // A pixel of slack each side, so that rounding never clips the first or last glyph.
    painter.drawText(QRectF(-width / 2 - 1, 0, width + 2, metrics.height()),
                     Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

void focusOutline(QPainter& painter, const QPainterPath& shape) {
    painter.save();
    painter.setPen(QPen(theme::accentB(), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

}  // namespace mirvo::app::tilePaint
