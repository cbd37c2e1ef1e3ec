#include "app/ui/capture/CountdownPanel.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "app/ui/capture/PillButton.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr double kRing = 140;
constexpr double kStroke = 6;
constexpr double kSpacing = 14;
constexpr int kRingMs = 1'000;

}  // namespace

double countdownFraction(int remaining, int total) {
    return std::clamp(double(remaining) / std::max(total, 1), 0.0, 1.0);
}

CountdownPanel::CountdownPanel(std::function<void()> onCancel)
    : FloatingPanel(QSize(kWidth, kHeight)), m_onCancel(std::move(onCancel)) {
    setWindowTitle(QStringLiteral("Recording in"));
    m_cancel = new PillButton(QStringLiteral("Cancel  Ctrl+Alt+R"), this);
    connect(m_cancel, &PillButton::clicked, this, [this] {
        if (m_onCancel) m_onCancel();
    });
    m_ring = new QVariantAnimation(this);
    m_ring->setDuration(kRingMs);
    m_ring->setEasingCurve(QEasingCurve::Linear);
    connect(m_ring, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_fraction = value.toDouble();
        update();
    });
    // The stack (ring, caption, button) is centred in the panel, as one block.
    const QFontMetricsF caption(theme::pixelFont(font(), 13, QFont::Medium));
    const double stack = kRing + kSpacing + caption.height() + kSpacing + m_cancel->height();
    const double top = (kHeight - stack) / 2;
    m_cancel->move(int((kWidth - m_cancel->width()) / 2),
                   int(top + kRing + kSpacing + caption.height() + kSpacing));
}

void CountdownPanel::setRemaining(int remaining, int total) {
    const double target = countdownFraction(remaining, total);
    m_remaining = remaining;
    m_ring->stop();
    // Shown for the first time: the ring starts where it is, not at zero.
    if (!isVisible()) {
        m_fraction = target;
    } else {
        m_ring->setStartValue(m_fraction);
        m_ring->setEndValue(target);
        m_ring->start();
    }
    update();
}

QRectF CountdownPanel::ringRect() const {
    const double top = m_cancel->y() - kSpacing - captionRect().height() - kSpacing - kRing;
    return {(width() - kRing) / 2, top, kRing, kRing};
}

QRectF CountdownPanel::captionRect() const {
    const QFontMetricsF caption(theme::pixelFont(font(), 13, QFont::Medium));
    return {0, m_cancel->y() - kSpacing - caption.height(), double(width()), caption.height()};
}

QPainterPath CountdownPanel::outline() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 28, 28);
    return path;
}

void CountdownPanel::paintEvent(QPaintEvent* event) {
    FloatingPanel::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke lies inside the ring's frame.
    const QRectF ring = ringRect().adjusted(kStroke / 2, kStroke / 2, -kStroke / 2, -kStroke / 2);
    painter.setPen(QPen(theme::white(0.15), kStroke));
    painter.drawEllipse(ring);
    if (m_fraction > 0) {
        // The gradient turns with the arc, which starts at twelve o'clock and runs clockwise.
        QLinearGradient accent(ring.bottomLeft(), ring.topRight());
        accent.setColorAt(0, theme::accentA());
        accent.setColorAt(1, theme::accentB());
        painter.setPen(QPen(QBrush(accent), kStroke, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(ring, 90 * 16, -int(std::lround(m_fraction * 360 * 16)));
    }
    painter.setPen(Qt::white);
    painter.setFont(theme::pixelFont(font(), 72, QFont::Bold));
    painter.drawText(ringRect(), Qt::AlignCenter, QString::number(m_remaining));
    painter.setPen(theme::white(0.7));
    painter.setFont(theme::pixelFont(font(), 13, QFont::Medium));
    painter.drawText(captionRect(), Qt::AlignCenter, QStringLiteral("Recording in"));
}

}  // namespace mirvo::app
