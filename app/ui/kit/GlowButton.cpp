#include "app/ui/kit/GlowButton.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>

#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr qreal kPressedOpacity = 0.8;
constexpr qreal kPressedScale = 0.98;
// A button that does nothing must not look as if it would: the desktop's own buttons grey out.
constexpr qreal kDisabledOpacity = 0.45;
constexpr int kPressMs = 120;
constexpr int kSymbolGap = 6;
constexpr int kSpinnerStepMs = 30;
constexpr int kSpinnerStepDegrees = 12;

}  // namespace

GlowButton::GlowButton(const QString& text, bool prominent, QWidget* parent)
    : QAbstractButton(parent),
      m_prominent(prominent),
      m_press(new QVariantAnimation(this)),
      m_spinner(new QTimer(this)) {
    setText(text);
    setFont(theme::pixelFont(font(), 13.5, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (prominent) {
        QColor colour = theme::accentA();
        colour.setAlphaF(0.45f);
        theme::dropShadow(*this, colour, 12, 4);
    }
    m_press->setDuration(kPressMs);
    m_press->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_press, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_pressed = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, &GlowButton::pressChanged);
    connect(this, &QAbstractButton::released, this, &GlowButton::pressChanged);
    m_spinner->setInterval(kSpinnerStepMs);
    connect(m_spinner, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + kSpinnerStepDegrees) % 360;
        update();
    });
}

void GlowButton::setSymbol(std::optional<IconSet::Symbol> symbol) {
    m_symbol = symbol;
    updateGeometry();
    update();
}

void GlowButton::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    runSpinner();
    update();
}

QSizeF GlowButton::padding() const {
    return m_prominent ? QSizeF(18, 9) : QSizeF(14, 7);
}

qreal GlowButton::symbolSide() const {
    return qreal(font().pixelSize() > 0 ? font().pixelSize() : QFontMetrics(font()).height());
}

QSize GlowButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    qreal width = metrics.horizontalAdvance(text());
    if (m_symbol) width += symbolSide() + kSymbolGap;
    const QSizeF pad = padding();
    return QSizeF(width + 2 * pad.width(), metrics.height() + 2 * pad.height())
        .toSize()
        .expandedTo(QSize(1, 1));
}

void GlowButton::pressChanged() {
    // Each change eases from where the look is now, so a quick tap never jumps.
    m_press->stop();
    m_press->setStartValue(m_pressed);
    m_press->setEndValue(isDown() ? 1.0 : 0.0);
    m_press->start();
}

void GlowButton::runSpinner() {
    if (m_busy && isVisible())
        m_spinner->start();
    else
        m_spinner->stop();
}

void GlowButton::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    runSpinner();
}

void GlowButton::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    runSpinner();
}

void GlowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    painter.setOpacity((isEnabled() ? 1 : kDisabledOpacity) * (1 - (1 - kPressedOpacity) * m_pressed));
    const qreal scale = 1 - (1 - kPressedScale) * m_pressed;
    painter.translate(area.center());
    painter.scale(scale, scale);
    painter.translate(-area.center());

    // The border lies inside the capsule: its line's centre half a pixel in from the edge.
    const QRectF capsule = area.adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    if (m_prominent) {
        QLinearGradient fill(area.topLeft(), area.bottomRight());
        fill.setColorAt(0, theme::accentA());
        fill.setColorAt(1, theme::accentB());
        painter.setBrush(fill);
        painter.setPen(QPen(theme::white(0.22), 1));
    } else {
        painter.setBrush(theme::white(0.07));
        painter.setPen(QPen(theme::cardStroke(), 1));
    }
    painter.drawRoundedRect(capsule, radius, radius);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(theme::accentB(), 1.5));
        painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }

    const QColor foreground = m_prominent ? Qt::white : theme::white(0.85);
    if (m_busy) {
        // An open ring turning in place of the label: as tall as the text's capitals.
        const qreal side = QFontMetricsF(font()).capHeight() * 1.35;
        const QRectF ring(area.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(foreground, std::max(1.5, side / 8), Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(ring, -m_spinAngle * 16, 270 * 16);
        return;
    }
    const QFontMetricsF metrics(font());
    const qreal textWidth = metrics.horizontalAdvance(text());
    const qreal symbol = m_symbol ? symbolSide() : 0;
    const qreal contentWidth = textWidth + (m_symbol ? symbol + kSymbolGap : 0);
    qreal x = area.center().x() - contentWidth / 2;
    if (m_symbol) {
        const qreal ratio = devicePixelRatioF();
        const int side = int(std::ceil(symbol));
        painter.drawPixmap(QPointF(x, area.center().y() - side / 2.0),
                           IconSet::pixmap(*m_symbol, QSize(side, side), ratio, foreground));
        x += symbol + kSymbolGap;
    }
    painter.setPen(foreground);
    painter.setFont(font());
    painter.drawText(QRectF(x, area.top(), textWidth + 1, area.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace mirvo::app
