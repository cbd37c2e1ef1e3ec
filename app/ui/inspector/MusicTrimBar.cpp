#include "app/ui/inspector/MusicTrimBar.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/model/edit/EditSession.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr int kLabelPixels = 10;
constexpr double kSectionOpacity = 0.55;

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace

MusicTrimBar::MusicTrimBar(EditSession& session, int barHeight, QWidget* parent)
    : QWidget(parent), m_session(session), m_barHeight(barHeight) {
    setAccessibleName(QStringLiteral("Music section"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::SizeHorCursor);
    // Everything shown is drawn from the model: any change of the section or the track redraws.
    connect(&m_session, &EditSession::musicStartChanged, this, qOverload<>(&QWidget::update));
    connect(&m_session, &EditSession::musicEndChanged, this, qOverload<>(&QWidget::update));
    connect(&m_session, &EditSession::musicDurationChanged, this, qOverload<>(&QWidget::update));
}

QString MusicTrimBar::stamp(double seconds) {
    if (!std::isfinite(seconds)) return QStringLiteral("0:00");
    // Far beyond any track, but a cast of a larger value would be undefined.
    const auto whole = static_cast<long long>(std::clamp(std::trunc(seconds), -1e15, 1e15));
    const long long minutes = whole / 60;
    return QString::asprintf("%lld:%02lld", minutes, whole - 60 * minutes);
}

double MusicTrimBar::effectiveEnd(double musicEnd, double duration) {
    return musicEnd > kUnsetEnd ? std::min(musicEnd, duration) : duration;
}

QFont MusicTrimBar::labelFont() const {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(kLabelPixels);
    return font;
}

QSize MusicTrimBar::sizeHint() const {
    return {240, m_barHeight + kLabelGap + QFontMetrics(labelFont()).height()};
}

QSize MusicTrimBar::minimumSizeHint() const {
    return {int(2 * kHandleWidth), sizeHint().height()};
}

double MusicTrimBar::spanLength() const {
    return std::max(m_session.musicDuration(), kSpanFloor);
}

double MusicTrimBar::startX() const {
    return width() * m_session.edit().musicStart / spanLength();
}

double MusicTrimBar::endX() const {
    return width() * effectiveEnd(m_session.edit().musicEnd, m_session.musicDuration()) /
           spanLength();
}

void MusicTrimBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double w = width();
    const double h = m_barHeight;
    const double start = startX();
    const double end = endX();

    const QPainterPath track = capsule(QRectF(0, 0, w, h));
    painter.fillPath(track, theme::white(0.06));

    const QRectF section(start, 0, std::max(end - start, kLeastSectionWidth), h);
    QLinearGradient gradient(section.topLeft(), section.bottomRight());
    gradient.setColorAt(0, theme::accentA());
    gradient.setColorAt(1, theme::accentB());
    painter.save();
    painter.setOpacity(kSectionOpacity);
    painter.fillPath(capsule(section), gradient);
    painter.restore();

    const double handleStart = std::max(start - kHandleWidth / 2, 0.0);
    const double handleEnd = std::min(end - kHandleWidth / 2, w - kHandleWidth);
    for (const double x : {handleStart, handleEnd})
        painter.fillPath(capsule(QRectF(x, 0, kHandleWidth, h)), Qt::white);

    painter.setFont(labelFont());
    painter.setPen(theme::tertiaryText());
    const QRectF labels(0, h + kLabelGap, w, height() - h - kLabelGap);
    const double shownEnd = effectiveEnd(m_session.edit().musicEnd, m_session.musicDuration());
    painter.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter, stamp(m_session.edit().musicStart));
    painter.drawText(labels, Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("song section"));
    painter.drawText(labels, Qt::AlignRight | Qt::AlignVCenter, stamp(shownEnd));
}

void MusicTrimBar::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (event->button() != Qt::LeftButton || at.y() < 0 || at.y() >= m_barHeight) {
        event->ignore();
        return;
    }
    // The handle nearer to where the drag began moves for the whole drag; a tie moves the start.
    m_mode =
        std::abs(at.x() - startX()) <= std::abs(at.x() - endX()) ? DragMode::start : DragMode::end;
    // A press without movement counts as a drag to where it is.
    dragTo(at.x());
}

void MusicTrimBar::mouseMoveEvent(QMouseEvent* event) {
    if (m_mode) dragTo(event->position().x());
}

void MusicTrimBar::mouseReleaseEvent(QMouseEvent*) {
    m_mode.reset();
}

void MusicTrimBar::dragTo(double x) {
    const double w = width();
    double fraction = w > 1 ? x / w : x;
    fraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    const double t = spanLength() * fraction;
    const EditState& edit = m_session.edit();
    if (m_mode == DragMode::end) {
        m_session.setMusicEnd(std::max(t, edit.musicStart + kMinimumSection));
    } else {
        // A track shorter than the least section leaves no room before its end: the start then
        // stays at the track's beginning instead of going below it.
        const double end = effectiveEnd(edit.musicEnd, m_session.musicDuration());
        m_session.setMusicStart(std::max(std::min(t, end - kMinimumSection), 0.0));
    }
}

}  // namespace mirvo::app
