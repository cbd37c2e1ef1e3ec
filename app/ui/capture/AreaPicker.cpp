#include "app/ui/capture/AreaPicker.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "app/ui/capture/FloatingPanel.h"
#include "app/ui/capture/ScreenLocator.h"
#include "app/ui/kit/Theme.h"
#include "platform/x11/X11WindowSync.h"

namespace mirvo::app {

namespace {

constexpr double kLeast = 40;  // an area must be wider and taller than this
constexpr double kDim = 0.25;

QFont labelFont() {
    return theme::pixelFont(QFont(QStringLiteral("JetBrains Mono")), 12, QFont::Medium);
}

// Where the size label of `dragged` goes: just above its top edge, a little in from the left.
QRectF labelRect(const QRectF& dragged, const QFontMetricsF& metrics) {
    const QString size = areaSizeText(dragged);
    return {dragged.left() + 6, dragged.top() - 6 - metrics.height(),
            metrics.horizontalAdvance(size) + 2, metrics.height()};
}

// What drawing the selection `dragged` touches: its edge and its size label.
QRect paintedArea(const QRectF& dragged) {
    if (dragged.width() <= 1) return {};
    // The edge is a 2-pixel pen centred on the rectangle's border.
    const QRectF edge = dragged.adjusted(-2, -2, 2, 2);
    return edge.united(labelRect(dragged, QFontMetricsF(labelFont())))
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
}

}  // namespace

QRectF dragRect(QPointF from, QPointF to) {
    return {std::min(from.x(), to.x()), std::min(from.y(), to.y()), std::abs(to.x() - from.x()),
            std::abs(to.y() - from.y())};
}

std::optional<QRectF> pickedArea(const QRectF& dragged, QPoint screenOrigin, QPoint primaryOrigin,
                                 qreal scale) {
    if (!(dragged.width() > kLeast && dragged.height() > kLeast)) return std::nullopt;
    return QRectF(QPointF(screenOrigin - primaryOrigin) + dragged.topLeft() * scale,
                  dragged.size() * scale);
}

QString areaSizeText(const QRectF& dragged) {
    return QString::asprintf("%.0f × %.0f", dragged.width(), dragged.height());
}

QPointer<AreaPicker> AreaPicker::s_current;

AreaPicker* AreaPicker::current() {
    return s_current.data();
}

void AreaPicker::pick(Done done) {
    if (s_current) s_current->finish(std::nullopt);
    QScreen* screen = ScreenLocator::underCursor();
    if (!screen) {
        if (done) done(std::nullopt);
        return;
    }
    auto* picker = new AreaPicker(*screen, std::move(done));
    s_current = picker;
    picker->setGeometry(screen->geometry());
    picker->show();
    picker->raise();
    picker->activateWindow();
    // A grab succeeds only on a window the server shows: wait for the map, then take the keyboard
    // (so Escape comes here whatever had the focus). The pointer stays free: the overlay covers
    // its screen, so a press there lands on it, and the other screens stay usable.
    platform::syncServer(x11Connection());
    picker->grabKeyboard();
}

AreaPicker::AreaPicker(QScreen& screen, Done done)
    // Above everything, the panels and docks included, and placed exactly: no window manager.
    : QWidget(nullptr,
              Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      m_screen(&screen),
      m_done(std::move(done)) {
    setWindowTitle(QStringLiteral("Select an area"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_translucent = platform::compositorRunning(x11Connection());
    if (m_translucent)
        setAttribute(Qt::WA_TranslucentBackground);
    else
        m_desktop = screen.grabWindow(0);
}

void AreaPicker::finish(std::optional<QRectF> dragged) {
    if (!m_done) return;
    Done done = std::exchange(m_done, nullptr);
    std::optional<QRectF> area;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (dragged && m_screen && primary)
        area = pickedArea(*dragged, m_screen->geometry().topLeft(), primary->geometry().topLeft(),
                          m_screen->devicePixelRatio());
    releaseKeyboard();
    hide();
    platform::syncServer(x11Connection());
    if (s_current == this) s_current = nullptr;
    close();
    done(area);
}

void AreaPicker::keyPressEvent(QKeyEvent* event) {
    // Other keys are swallowed: nothing behind the overlay sees them while it picks.
    event->accept();
    if (event->key() == Qt::Key_Escape) finish(std::nullopt);
}

void AreaPicker::mousePressEvent(QMouseEvent* event) {
    m_start = event->position();
}

void AreaPicker::mouseMoveEvent(QMouseEvent* event) {
    if (!m_start) return;
    const QRect before = paintedArea(m_dragged);
    m_dragged = dragRect(*m_start, event->position());
    // The rest of the screen looks the same: a full repaint per move would lag behind the pointer.
    update(QRegion(before) | paintedArea(m_dragged));
}

void AreaPicker::mouseReleaseEvent(QMouseEvent*) {
    // A release without a drag leaves an empty rectangle, which is too small.
    finish(m_dragged);
}

void AreaPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor dim = QColor::fromRgbF(0, 0, 0, kDim);
    if (m_translucent) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), dim);
        if (m_dragged.width() > 1) painter.fillRect(m_dragged, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        painter.drawPixmap(rect(), m_desktop);
        painter.fillRect(rect(), dim);
        // Inside the selection the screen shows as it is.
        const qreal ratio = m_desktop.devicePixelRatio();
        if (m_dragged.width() > 1)
            painter.drawPixmap(m_dragged, m_desktop,
                               QRectF(m_dragged.topLeft() * ratio, m_dragged.size() * ratio));
    }
    if (m_dragged.width() <= 1) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_dragged);
    const QFont font = labelFont();
    painter.setFont(font);
    painter.drawText(labelRect(m_dragged, QFontMetricsF(font)), Qt::AlignLeft | Qt::AlignBottom,
                     areaSizeText(m_dragged));
}

}  // namespace mirvo::app
