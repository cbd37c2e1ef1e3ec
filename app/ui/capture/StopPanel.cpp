#include "app/ui/capture/StopPanel.h"

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/model/library/SessionItem.h"
#include "app/ui/capture/PillButton.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr double kDot = 10;
constexpr double kSpacing = 12;
constexpr double kLeastTimeWidth = 40;
constexpr int kPulseMs = 800;  // from full to faint, and as long back

QFont timeFont(const QFont& base) {
    QFont font = theme::pixelFont(base, 13, QFont::Medium);
    font.setFamily(QStringLiteral("JetBrains Mono"));
    font.setStyleHint(QFont::Monospace);
    return font;
}

}  // namespace

QString elapsedText(const QDateTime& started, const QDateTime& now) {
    return clockText(started.msecsTo(now) / 1000);
}

int msToNextSecond(const QDateTime& started, const QDateTime& now) {
    const qint64 ms = std::max<qint64>(0, started.msecsTo(now));
    return int(1000 - ms % 1000) + 1;
}

StopPanel::StopPanel(const QDateTime& started, std::function<void()> onStop)
    : FloatingPanel(QSize(kWidth, kHeight)), m_started(started), m_onStop(std::move(onStop)) {
    setWindowTitle(QStringLiteral("Recording"));
    m_stop = new PillButton(QStringLiteral("Stop  Ctrl+Alt+R"), this);
    connect(m_stop, &PillButton::clicked, this, [this] {
        if (m_onStop) m_onStop();
    });
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &StopPanel::tick);
    // One cycle is full, faint and full again, eased at both ends.
    m_pulse = new QVariantAnimation(this);
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(2 * kPulseMs);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_dotOpacity = 0.675 + 0.325 * std::cos(2 * std::numbers::pi * value.toDouble());
        update(m_dot.toAlignedRect());
    });
    m_text = elapsedText(m_started, QDateTime::currentDateTimeUtc());
    layOut();
}

void StopPanel::setKeys(const QString& keys) {
    m_stop->setText(keys.isEmpty() ? QStringLiteral("Stop") : QStringLiteral("Stop  ") + keys);
    m_stop->resize(m_stop->sizeHint());
    layOut();
    update();
}

void StopPanel::setWarning(const QString& title, const QString& text) {
    m_warning = title;
    setToolTip(text);
    if (height() < kHeight + kWarningHeight) {
        const QRect frame = geometry();
        setFixedSize(kWidth, kHeight + kWarningHeight);
        move(frame.x(), frame.bottom() + 1 - height());
    }
    layOut();
    update();
}

void StopPanel::layOut() {
    // The row (dot, time, button) is centred in the bottom kHeight of the panel, with the warning
    // line above it; the time keeps its least width so the row does not shift as the seconds
    // change.
    const double timeWidth =
        std::max(kLeastTimeWidth, QFontMetricsF(timeFont(font())).horizontalAdvance(m_text));
    const double row = kDot + kSpacing + timeWidth + kSpacing + m_stop->width();
    const double left = (width() - row) / 2;
    const double top = height() - kHeight;
    const double middle = top + kHeight / 2.0;
    m_dot = QRectF(left, middle - kDot / 2, kDot, kDot);
    m_time = QRectF(m_dot.right() + kSpacing, top, timeWidth, kHeight);
    // The line runs where the rounded top still leaves the whole height of its text.
    m_warningLine =
        QRectF(kSpacing, top - kWarningHeight / 2.0, width() - 2 * kSpacing, kWarningHeight);
    m_stop->move(int(std::lround(m_time.right() + kSpacing)),
                 int(std::lround(middle - m_stop->height() / 2.0)));
}

void StopPanel::tick() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_text = elapsedText(m_started, now);
    layOut();
    update();
    m_timer->start(msToNextSecond(m_started, now));
}

void StopPanel::showEvent(QShowEvent* event) {
    FloatingPanel::showEvent(event);
    tick();
    m_pulse->start();
}

void StopPanel::hideEvent(QHideEvent* event) {
    FloatingPanel::hideEvent(event);
    m_timer->stop();
    m_pulse->stop();
}

QPainterPath StopPanel::outline() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kHeight / 2.0, kHeight / 2.0);
    return path;
}

void StopPanel::paintEvent(QPaintEvent* event) {
    FloatingPanel::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor red(Qt::red);
    red.setAlphaF(float(m_dotOpacity));
    painter.setBrush(red);
    painter.drawEllipse(m_dot);
    painter.setPen(Qt::white);
    painter.setFont(timeFont(font()));
    painter.drawText(m_time, Qt::AlignLeft | Qt::AlignVCenter, m_text);
    if (m_warning.isEmpty()) return;
    const QFont warningFont = theme::pixelFont(font(), 12, QFont::DemiBold);
    painter.setFont(warningFont);
    painter.setPen(theme::attentionOrange());
    const QString shown =
        QFontMetricsF(warningFont).elidedText(m_warning, Qt::ElideRight, m_warningLine.width());
    painter.drawText(m_warningLine, Qt::AlignCenter, shown);
}

}  // namespace mirvo::app
