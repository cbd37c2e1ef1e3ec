#include "app/ui/capture/TrayIcon.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>

#include "app/ui/capture/MenuBarPanel.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr int kPanelGap = 4;  // pixels between the icon and the panel

QIcon symbolFor(bool recording) {
    // Trays are mostly dark bars: the record symbol in white, the stop symbol in the red of a
    // take, which reads on a light bar too. Plain pictures at the sizes trays ask for, not the
    // drawing engine of the window's icons: changing the tray's icon while a tray shows it then
    // corrupted the heap.
    const IconSet::Symbol symbol =
        recording ? IconSet::Symbol::stopCircleFill : IconSet::Symbol::recordCircle;
    const QColor color = recording ? theme::systemRed() : QColor(242, 242, 247);
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(IconSet::pixmap(symbol, QSize(side, side), 1.0, color));
    return icon;
}

}  // namespace

TrayIcon::TrayIcon(QObject* parent) : QObject(parent), m_trayCheck(new QTimer(this)) {
    connect(m_trayCheck, &QTimer::timeout, this, &TrayIcon::checkAvailability);
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TrayIcon::show() {
    // Made here rather than with the tray: Qt's icon asks the session bus for the desktop's tray,
    // which held the first window back.
    if (!m_icon) {
        m_icon = new QSystemTrayIcon(symbolFor(m_recording), this);
        m_icon->setToolTip(QStringLiteral("Mirvo"));
        connect(m_icon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason why) {
                    // The tray has no menu of its own: either button opens the panel.
                    if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::Context)
                        click(QCursor::pos());
                });
    }
    // Shown without a tray too: Qt then embeds the icon in the first tray that appears.
    m_icon->show();
    m_lastShown = shown();
    m_trayCheck->start(kTrayCheckMs);
    return m_lastShown;
}

bool TrayIcon::shown() const {
    return m_icon && m_icon->isVisible() && available();
}

void TrayIcon::checkAvailability() {
    const bool now = shown();
    if (now == m_lastShown) return;
    m_lastShown = now;
    emit availabilityChanged(now);
}

void TrayIcon::setRecording(bool recording) {
    if (recording == m_recording) return;
    m_recording = recording;
    if (!m_icon) return;
    m_icon->setIcon(symbolFor(recording));
    m_icon->setToolTip(QStringLiteral("Mirvo"));
}

void TrayIcon::showWarning(const QString& title, const QString& text) {
    if (!m_icon) return;
    m_icon->setToolTip(QStringLiteral("Mirvo — ") + title);
    // Qt sends it to the desktop's notification service, or shows a balloon of its own.
    if (QSystemTrayIcon::supportsMessages())
        m_icon->showMessage(title, text, QSystemTrayIcon::Warning, kWarningMs);
}

QRect TrayIcon::geometry() const {
    return shown() ? m_icon->geometry() : QRect();
}

void TrayIcon::click(QPoint pointer) {
    if (!m_panel) return;
    if (m_panel->isVisible()) {
        m_panel->dismiss();
        return;
    }
    QRect anchor = geometry();
    if (anchor.isEmpty()) anchor = QRect(pointer, QSize(1, 1));
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    m_panel->adjustSize();
    const QPoint at =
        screen ? panelPosition(m_panel->size(), anchor, screen->availableGeometry()) : pointer;
    m_panel->showAt(at);
}

QPoint TrayIcon::panelPosition(QSize size, QRect icon, QRect screen) {
    const int x = icon.center().x() + 1 - size.width() / 2;
    int y = icon.bottom() + 1 + kPanelGap;
    if (y + size.height() > screen.bottom() + 1) y = icon.top() - kPanelGap - size.height();
    // A panel larger than the screen keeps its top-left corner on it.
    return {std::max(screen.left(), std::min(x, screen.right() + 1 - size.width())),
            std::max(screen.top(), std::min(y, screen.bottom() + 1 - size.height()))};
}

}  // namespace mirvo::app
