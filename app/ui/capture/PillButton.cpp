#include "app/ui/capture/PillButton.h"

#include <QPainter>

#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr int kPadX = 12;
constexpr int kPadY = 5;

}  // namespace

PillButton::PillButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    QFont shown = font();
    shown.setPixelSize(12);
    shown.setWeight(QFont::DemiBold);
    setFont(shown);
    resize(sizeHint());
}

QSize PillButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2 * kPadX, metrics.height() + 2 * kPadY};
}

void PillButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Pressed, it dims a little, the only feedback a button without chrome gives.
    painter.setBrush(theme::white(isDown() ? 0.7 : 0.92));
    const QRectF pill = QRectF(rect());
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setPen(Qt::black);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace mirvo::app
