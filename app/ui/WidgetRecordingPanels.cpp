#include "app/ui/WidgetRecordingPanels.h"

#include <QApplication>
#include <QMainWindow>
#include <algorithm>

#include "app/ui/AreaPicker.h"
#include "app/ui/CountdownPanel.h"
#include "app/ui/StopPanel.h"
#include "app/ui/TrayIcon.h"
#include "platform/x11/X11WindowSync.h"

namespace mirvo::app {

namespace {

constexpr int kHideWaitMs = 1'000;

// Windows that belong to a take rather than to the application: hiding the application leaves
// them alone.
bool partOfTake(const QWidget* window) {
    return qobject_cast<const FloatingPanel*>(window) || qobject_cast<const AreaPicker*>(window);
}

// A menu or tooltip is closed, never brought back.
bool transient(const QWidget* window) {
    return window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip;
}

}  // namespace

WidgetRecordingPanels::WidgetRecordingPanels(const TrayIcon* tray) : m_tray(tray) {}

WidgetRecordingPanels::~WidgetRecordingPanels() = default;

void WidgetRecordingPanels::hideApplication() {
    std::vector<std::uint32_t> ids;
    QWidget* active = QApplication::activeWindow();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || partOfTake(window)) continue;
        if (!m_active && window == active) m_active = window;
        if (!transient(window) &&
            std::find(m_hidden.begin(), m_hidden.end(), window) == m_hidden.end())
            m_hidden.emplace_back(window);
        if (x11Connection() && window->internalWinId())
            ids.push_back(std::uint32_t(window->internalWinId()));
        window->hide();
    }
    platform::waitUntilHidden(x11Connection(), ids, kHideWaitMs);
}

void WidgetRecordingPanels::showApplication() {
    for (const QPointer<QWidget>& window : m_hidden)
        if (window) window->show();
    // The main window comes to the front; without one, what the user last worked in.
    QWidget* main = m_active.data();
    for (const QPointer<QWidget>& window : m_hidden)
        if (qobject_cast<QMainWindow*>(window.data())) {
            main = window;
            break;
        }
    if (!main && !m_hidden.empty()) main = m_hidden.front();
    if (main) {
        main->raise();
        main->activateWindow();
    }
    m_hidden.clear();
    m_active = nullptr;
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

void WidgetRecordingPanels::pickArea(std::function<void(std::optional<QRectF>)> done) {
    AreaPicker::pick(std::move(done));
}

bool WidgetRecordingPanels::trayAvailable() const {
    return m_tray && m_tray->shown();
}

}  // namespace mirvo::app
