#include "app/ui/kit/CrossButton.h"

#include <QPainter>

#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr int kCross = 11;

}  // namespace

CrossButton::CrossButton(int size, qreal fill, qreal litFill, const QColor& cross, QWidget* parent)
    : QToolButton(parent), m_fill(fill), m_litFill(litFill), m_cross(cross) {
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
}

void CrossButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::white(underMouse() || isDown() ? m_litFill : m_fill));
    painter.drawEllipse(QRectF(rect()));
    const QPointF corner((width() - kCross) / 2.0, (height() - kCross) / 2.0);
    painter.drawPixmap(corner, IconSet::pixmap(IconSet::Symbol::xmark, QSize(kCross, kCross),
                                               devicePixelRatioF(), m_cross));
}

}  // namespace mirvo::app
