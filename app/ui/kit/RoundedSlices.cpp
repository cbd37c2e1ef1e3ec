#include "app/ui/kit/RoundedSlices.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace mirvo::app {

namespace {
constexpr double kDashTile = 6;  // one dash period
// Without dashes the middle's columns are all alike: a wider tile takes fewer copies.
constexpr double kPlainTile = 32;
}  // namespace

RoundedSlices::RoundedSlices(Look look) : m_look(std::move(look)) {}

void RoundedSlices::render(qreal ratio) {
    const double cap = std::ceil(m_look.corner);
    const double tile = m_look.dashed ? kDashTile : kPlainTile;
    const QSizeF whole(2 * cap + tile, m_look.height);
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
    m_middle = piece(cap, tile);
    m_right = piece(cap + tile, cap);
    for (QPixmap* p : {&m_left, &m_middle, &m_right}) p->setDevicePixelRatio(ratio);
    m_wholes.clear();
    m_ratio = ratio;
}

void RoundedSlices::draw(QPainter& painter, const QRectF& rect, qreal ratio) {
    if (ratio != m_ratio) render(ratio);
    const double cap = std::ceil(m_look.corner);
    const double width = std::max(rect.width(), 2 * cap);
    const QTransform device = painter.deviceTransform();
    if (device.type() <= QTransform::TxScale && qFuzzyCompare(device.m11(), ratio) &&
        qFuzzyCompare(device.m22(), ratio)) {
        drawOnPixels(painter,
                     device.mapRect(QRectF(rect.left(), rect.top(), width, rect.height())));
        return;
    }
    const double top = rect.top();
    painter.drawPixmap(QPointF(rect.left(), top), m_left);
    if (width > 2 * cap)
        painter.drawTiledPixmap(QRectF(rect.left() + cap, top, width - 2 * cap, m_look.height),
                                m_middle);
    painter.drawPixmap(QPointF(rect.left() + width - cap, top), m_right);
}

void RoundedSlices::drawOnPixels(QPainter& painter, const QRectF& target) {
    // Whole device pixels and no scaling: each piece is a plain copy. A tiled or scaled pixmap
    // goes through the rasteriser instead, which hands each small shape to worker threads.
    const QTransform world = painter.worldTransform();
    painter.setWorldTransform(painter.deviceTransform().inverted() * world);
    const int left = qRound(target.left());
    const int top = qRound(target.top());
    const int width = qRound(target.right()) - left;
    if (width <= kWholeWidths) {
        // Short shapes, by far the most, come whole: one copy instead of three or more.
        auto found = m_wholes.find(width);
        if (found == m_wholes.end()) {
            QPixmap whole(std::max(width, 2 * m_left.width()), m_left.height());
            whole.fill(Qt::transparent);
            QPainter pieces(&whole);
            copyPieces(pieces, 0, 0, width);
            pieces.end();
            found = m_wholes.emplace(width, std::move(whole)).first;
        }
        painter.drawPixmap(QRectF(QPointF(left, top), found->second.size()), found->second,
                           QRectF(found->second.rect()));
    } else {
        copyPieces(painter, left, top, width);
    }
    painter.setWorldTransform(world);
}

void RoundedSlices::copyPieces(QPainter& painter, int left, int top, int width) const {
    const auto copy = [&](int x, const QPixmap& piece, int length) {
        painter.drawPixmap(QRectF(x, top, length, piece.height()), piece,
                           QRectF(0, 0, length, piece.height()));
    };
    const int cap = m_left.width();
    const int right = left + width;
    copy(left, m_left, cap);
    const int tile = m_middle.width();
    for (int x = left + cap; x < right - cap && tile > 0; x += tile)
        copy(x, m_middle, std::min(tile, right - cap - x));
    copy(std::max(right - cap, left + cap), m_right, m_right.width());
}

}  // namespace mirvo::app
