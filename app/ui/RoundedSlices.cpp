#include "app/ui/RoundedSlices.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace mirvo::app {

namespace {
constexpr double kTile = 6;  // one dash period
}

RoundedSlices::RoundedSlices(Look look) : m_look(std::move(look)) {}

void RoundedSlices::render(qreal ratio) {
    const double cap = std::ceil(m_look.corner);
    const QSizeF whole(2 * cap + kTile, m_look.height);
    QPixmap shape((whole * ratio).toSize());
    shape.setDevicePixelRatio(ratio);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r(QPointF(0, 0), whole);
        if (m_look.fill) {
            QLinearGradient gradient(0, 0, 0, m_look.height);
            gradient.setColorAt(0, m_look.fill->first);
            gradient.setColorAt(1, m_look.fill->second);
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
            painter.drawRoundedRect(r, m_look.corner, m_look.corner);
        }
        if (m_look.border) {
            QPen pen(*m_look.border, 1);
            if (m_look.dashed) pen.setDashPattern({3, 3});
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), m_look.corner - 0.5,
                                    m_look.corner - 0.5);
        }
    }
    const auto piece = [&](double left, double width) {
        return shape.copy(
            QRectF(left * ratio, 0, width * ratio, m_look.height * ratio).toAlignedRect());
    };
    m_left = piece(0, cap);
    m_middle = piece(cap, kTile);
    m_right = piece(cap + kTile, cap);
    for (QPixmap* p : {&m_left, &m_middle, &m_right}) p->setDevicePixelRatio(ratio);
    m_ratio = ratio;
}

void RoundedSlices::draw(QPainter& painter, const QRectF& rect, qreal ratio) {
    if (ratio != m_ratio) render(ratio);
    const double cap = std::ceil(m_look.corner);
    const double width = std::max(rect.width(), 2 * cap);
    const double top = rect.top();
    painter.drawPixmap(QPointF(rect.left(), top), m_left);
    if (width > 2 * cap)
        painter.drawTiledPixmap(QRectF(rect.left() + cap, top, width - 2 * cap, m_look.height),
                                m_middle);
    painter.drawPixmap(QPointF(rect.left() + width - cap, top), m_right);
}

}  // namespace mirvo::app
