#include "app/ui/capture/FloatingPanel.h"

#include <QtGui/qguiapplication_platform.h>
#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "app/ui/kit/Theme.h"
#include "platform/x11/X11WindowSync.h"

namespace mirvo::app {

namespace {

// Long enough for a busy window manager to take its frame away, short enough that a stuck one
// does not freeze the application.
constexpr int kHideWaitMs = 1'000;

}  // namespace

void* x11Connection() {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application) return nullptr;
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

QRect fromRootPixels(const QRect& frame) {
    // Qt keeps a scaled screen's top-left corner in root pixels and scales what lies inside it.
    for (const QScreen* screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        const QPoint origin = screen->geometry().topLeft();
        if (!QRect(origin, screen->geometry().size() * ratio).contains(frame.topLeft())) continue;
        return {origin + (frame.topLeft() - origin) / ratio, frame.size() / ratio};
    }
    return frame;
}

FloatingPanel::FloatingPanel(QSize size)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    // Decided once: translucency needs a visual chosen before the window is made.
    m_translucent = platform::compositorRunning(x11Connection());
    if (m_translucent) setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(size);
}

void FloatingPanel::showAt(const QRect& frame) {
    setFixedSize(frame.size());
    move(frame.topLeft());
    if (!isVisible()) platform::skipTaskbar(x11Connection(), windowID());
    show();
    raise();
}

void FloatingPanel::hideAndWait() {
    const bool made = testAttribute(Qt::WA_WState_Created);
    hide();
    if (made) platform::waitUntilHidden(x11Connection(), {windowID()}, kHideWaitMs);
}

std::uint32_t FloatingPanel::windowID() {
    return x11Connection() ? std::uint32_t(winId()) : 0;
}

void FloatingPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_translucent) painter.fillRect(rect(), theme::panelFill(false));
    painter.fillPath(outline(), theme::panelFill(m_translucent));
}

void FloatingPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_translucent) return;
    // Without a compositor nothing shows through: the window itself takes the panel's shape.
    QBitmap shape(size());
    shape.fill(Qt::color0);
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(outline(), Qt::color1);
    painter.end();
    setMask(shape);
}

}  // namespace mirvo::app
