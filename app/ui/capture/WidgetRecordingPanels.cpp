#include "app/ui/capture/WidgetRecordingPanels.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/ui/capture/AreaPicker.h"
#include "app/ui/capture/CountdownPanel.h"
#include "app/ui/capture/StopPanel.h"
#include "app/ui/capture/TrayIcon.h"

namespace mirvo::app {

namespace {

// Windows that belong to a take, or to the desktop's tray, rather than to the application: hiding
// the application leaves them alone. Qt puts the tray icon in the tray as a window of its own, and
// the icon is a way to stop the take.
bool leftShowing(const QWidget* window) {
    return qobject_cast<const FloatingPanel*>(window) || qobject_cast<const AreaPicker*>(window) ||
           window->inherits("QSystemTrayIconSys");
}

}  // namespace

WidgetRecordingPanels::WidgetRecordingPanels(TrayIcon* tray)
    : m_tray(tray), m_visibility(leftShowing) {}

WidgetRecordingPanels::~WidgetRecordingPanels() = default;

void WidgetRecordingPanels::hideApplication() {
    m_visibility.hide();
}

void WidgetRecordingPanels::showApplication() {
    m_visibility.restore();
}

void WidgetRecordingPanels::showCountdownPanel(const QRect& frame, int remaining, int total,
                                               std::function<void()> onCancel) {
    closeCountdownPanel();
    m_countdown = std::make_unique<CountdownPanel>(std::move(onCancel));
    m_countdown->setRemaining(remaining, total);
    m_countdown->showAt(fromRootPixels(frame));
}

void WidgetRecordingPanels::updateCountdownPanel(int remaining, int total) {
    if (m_countdown) m_countdown->setRemaining(remaining, total);
}

void WidgetRecordingPanels::closeCountdownPanel() {
    if (!m_countdown) return;
    m_countdown->hideAndWait();
    // Its Cancel button may be what closes it: the widget goes once that click has returned.
    m_countdown.release()->deleteLater();
}

std::uint32_t WidgetRecordingPanels::showStopPanel(const QRect& frame, const QDateTime& started,
                                                   std::function<void()> onStop) {
    closeStopPanel();
    m_stop = std::make_unique<StopPanel>(started, std::move(onStop));
    m_stop->showAt(fromRootPixels(frame));
    return m_stop->windowID();
}

void WidgetRecordingPanels::closeStopPanel() {
    if (!m_stop) return;
    m_stop->hideAndWait();
    m_stop.release()->deleteLater();
}

void WidgetRecordingPanels::showTrackWarning(const QString& title, const QString& text) {
    if (m_stop) m_stop->setWarning(title, text);
    if (m_tray) m_tray->showWarning(title, text);
}

void WidgetRecordingPanels::pickArea(std::function<void(std::optional<QRectF>)> done) {
    // The picker counts from the primary screen's corner; a take grabs the root window.
    AreaPicker::pick([done = std::move(done)](std::optional<QRectF> area) {
        if (area)
            if (const QScreen* primary = QGuiApplication::primaryScreen())
                area->translate(primary->geometry().topLeft());
        if (done) done(area);
    });
}

bool WidgetRecordingPanels::trayAvailable() const {
    return m_tray && m_tray->shown();
}

}  // namespace mirvo::app
