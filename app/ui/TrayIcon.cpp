#include "app/ui/TrayIcon.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include "app/ui/Theme.h"

namespace mirvo::app {

bool TrayIcon::available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QString TrayIcon::windowEntryText(const WindowChoice& window) {
    const QString title = window.title.isEmpty() ? QStringLiteral("Untitled window") : window.title;
    return window.appName.isEmpty() || window.appName == window.title
               ? title
               : title + QStringLiteral(" — ") + window.appName;
}

TrayIcon::TrayIcon(Actions actions, QObject* parent)
    : QObject(parent), m_actions(std::move(actions)), m_menu(std::make_unique<QMenu>()) {
    const auto run = [](const std::function<void()>& action) {
        return [&action] {
            if (action) action();
        };
    };
    m_recordEntries.push_back(
        m_menu->addAction(QStringLiteral("Record Display"), this, run(m_actions.recordDisplay)));
    m_windows = m_menu->addMenu(QStringLiteral("Record Window…"));
    m_recordEntries.push_back(m_windows->menuAction());
    connect(m_windows, &QMenu::aboutToShow, this, &TrayIcon::fillWindows);
    m_recordEntries.push_back(
        m_menu->addAction(QStringLiteral("Record Area"), this, run(m_actions.recordArea)));
    m_menu->addSeparator();
    m_stop = m_menu->addAction(QStringLiteral("Stop"), this, run(m_actions.stop));
    if (m_actions.quit) {
        m_menu->addSeparator();
        m_menu->addAction(QStringLiteral("Quit Mirvo"), this, run(m_actions.quit));
    }
    setRecording(false);

    m_icon = new QSystemTrayIcon(QIcon(theme::markImage(32, 2)), this);
    m_icon->setToolTip(QStringLiteral("Mirvo"));
    m_icon->setContextMenu(m_menu.get());
    // A left click opens the same menu: the tray is where a take is started and stopped.
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::Trigger) m_menu->popup(m_icon->geometry().center());
            });
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::show() {
    if (available()) m_icon->show();
    return shown();
}

bool TrayIcon::shown() const {
    return m_icon->isVisible() && available();
}

void TrayIcon::setRecording(bool recording) {
    for (QAction* entry : m_recordEntries) entry->setEnabled(!recording);
    m_stop->setVisible(recording);
}

void TrayIcon::fillWindows() {
    fillWindowMenu(*m_windows,
                   m_actions.windows ? m_actions.windows() : std::vector<WindowChoice>{},
                   [this](std::uint32_t id) {
                       if (m_actions.recordWindow) m_actions.recordWindow(id);
                   });
}

void TrayIcon::fillWindowMenu(QMenu& menu, const std::vector<WindowChoice>& windows,
                              const std::function<void(std::uint32_t)>& pick) {
    menu.clear();
    if (windows.empty()) {
        menu.addAction(QStringLiteral("No windows to record"))->setEnabled(false);
        return;
    }
    for (const WindowChoice& window : windows)
        menu.addAction(windowEntryText(window), &menu, [pick, id = window.id] { pick(id); });
}

}  // namespace mirvo::app
