#include "app/ui/kit/AppBackground.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

// A glow of `colour` at `opacity` in its centre, fading to nothing at `radius`. The outer stop is
// the same colour made clear, so the fade never passes through grey.
QRadialGradient glow(const QColor& colour, qreal opacity, QPointF centre, qreal radius) {
    QRadialGradient gradient(centre, radius);
    QColor inner = colour;
    inner.setAlphaF(float(opacity));
    QColor outer = colour;
    outer.setAlphaF(0);
    gradient.setColorAt(0, inner);
    gradient.setColorAt(1, outer);
    return gradient;
}

}  // namespace

AppBackground::AppBackground(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void AppBackground::paint(QPainter& painter, const QRectF& area) {
    painter.save();
    QLinearGradient base(area.topLeft(), area.bottomLeft());
    base.setColorAt(0, theme::bgTop());
    base.setColorAt(1, theme::bgBottom());
    painter.fillRect(area, base);
    // The glows' centres lie outside the area, given as fractions of its size.
    const auto at = [&area](qreal x, qreal y) {
        return QPointF(area.left() + x * area.width(), area.top() + y * area.height());
    };
    painter.fillRect(area, glow(theme::glowPurple(), 0.16, at(0.3, -0.1), 640));
    painter.fillRect(area, glow(theme::glowTeal(), 0.1, at(0.95, 1.05), 560));
    painter.restore();
}

void AppBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()));
}

AppBackground* AppBackground::underSheet(QWidget& sheet, int width) {
    auto* outer = new QVBoxLayout(&sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* background = new AppBackground(&sheet);
    background->setFixedWidth(width);
    outer->addWidget(background);
    return background;
}

}  // namespace mirvo::app
