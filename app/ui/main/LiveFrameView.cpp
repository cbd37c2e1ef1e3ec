#include "app/ui/main/LiveFrameView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>

#include "app/preview/LivePreviewEngine.h"

namespace mirvo::app {

namespace {

constexpr int kNotch = 120;  // angleDelta of one mouse-wheel notch

// An ordinary mouse wheel turns in whole notches and says nothing in pixels; anything else (a
// trackpad, a smooth-scrolling wheel) is travel to be measured.
bool isWheelNotch(const QWheelEvent& event) {
    const QPoint angle = event.angleDelta();
    return event.pixelDelta().isNull() && angle.x() % kNotch == 0 && angle.y() % kNotch == 0;
}

}  // namespace

LiveFrameView::LiveFrameView(LivePreviewEngine& engine, QWidget* parent)
    : QWidget(parent), m_engine(&engine), m_frame(engine.frame()) {
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAccessibleName(QStringLiteral("Preview"));
    setMinimumSize(64, 36);
    // A click on the picture takes the keys from a text field, so Space and the arrows reach the
    // preview.
    setFocusPolicy(Qt::ClickFocus);
    onStep = [engine = m_engine](int frames) {
        if (engine) engine->step(frames);
    };
    connect(&engine, &LivePreviewEngine::frameChanged, this, [this](const QImage& frame) {
        m_frame = frame;
        update();
    });
}

void LiveFrameView::setCornerRadius(qreal radius) {
    m_cornerRadius = radius;
    // The corners outside the rounded picture show what lies behind the view.
    setAttribute(Qt::WA_OpaquePaintEvent, radius <= 0);
    update();
}

void LiveFrameView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = rect();
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(area, m_cornerRadius, m_cornerRadius);
        painter.setClipPath(clip);
    }
    painter.fillRect(area, Qt::black);
    if (m_frame.isNull() || m_frame.width() <= 0 || m_frame.height() <= 0) return;
    const QSizeF fitted = QSizeF(m_frame.size()).scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.x() + (area.width() - fitted.width()) / 2,
                        area.y() + (area.height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    painter.drawImage(target, m_frame);
}

void LiveFrameView::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void LiveFrameView::mouseReleaseEvent(QMouseEvent* event) {
    // A press that leaves the picture before it is released is no click.
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click && m_engine) m_engine->togglePlayback();
}

void LiveFrameView::wheelEvent(QWheelEvent* event) {
    // The coasting after a swipe is not the user's travel.
    if (event->phase() == Qt::ScrollMomentum) {
        event->accept();
        return;
    }
    const unsigned long now = event->timestamp();
    // Travel starts from nothing with each gesture: at its first event where the system says so,
    // else after a pause.
    if (event->phase() == Qt::ScrollBegin || !m_lastScroll || now < *m_lastScroll ||
        now - *m_lastScroll > kGestureGapMs)
        m_accumulated = 0;
    m_lastScroll = now;
    if (isWheelNotch(*event)) {
        // One frame per notch, whatever the notch's size; never passed on.
        event->accept();
        const QPoint angle = event->angleDelta();
        const int d = angle.x() != 0 ? angle.x() : angle.y();
        if (d != 0) step(d > 0 ? 1 : -1);
        return;
    }
    const QPointF travel = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 8.0
                                                        : QPointF(event->pixelDelta());
    if (std::abs(travel.y()) > std::abs(travel.x())) {
        event->ignore();  // the surrounding view scrolls
        return;
    }
    event->accept();
    m_accumulated += travel.x() / kPixelsPerFrame;
    const double whole = std::trunc(m_accumulated);
    if (whole == 0) return;
    m_accumulated -= whole;
    step(static_cast<int>(whole));
}

void LiveFrameView::step(int frames) {
    if (onStep) onStep(frames);
}

}  // namespace mirvo::app
