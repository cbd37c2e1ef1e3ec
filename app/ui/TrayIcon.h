#pragma once
// The icon in the desktop's system tray: a menu that starts a take of a display, a window or an
// area, stops the running take, and quits. What each entry does is the owner's. GUI thread only.
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace mirvo::app {

class TrayIcon final : public QObject {
    Q_OBJECT

  public:
    // One window the user may record, as the display server lists it.
    struct WindowChoice {
        std::uint32_t id = 0;
        QString title;
        QString appName;
    };
    struct Actions {
        std::function<void()> recordDisplay;
        // Asked each time the window list opens.
        std::function<std::vector<WindowChoice>()> windows;
        std::function<void(std::uint32_t)> recordWindow;
        std::function<void()> recordArea;
        std::function<void()> stop;
        std::function<void()> quit;  // no Quit entry without it
    };

    // Whether the desktop has a system tray to show an icon in.
    static bool available();

    explicit TrayIcon(Actions actions, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Shows the icon where a tray exists; answers whether it is shown.
    bool show();
    bool shown() const;
    // While recording, the menu offers Stop, and no second take.
    void setRecording(bool recording);
    QMenu& menu() const { return *m_menu; }
    // The window list's text for one window: its title, and the application when it has one.
    static QString windowEntryText(const WindowChoice& window);
    // Fills `menu` with one entry per window, each calling `pick` with its id, or says there is
    // none.
    static void fillWindowMenu(QMenu& menu, const std::vector<WindowChoice>& windows,
                               const std::function<void(std::uint32_t)>& pick);

  private:
    void fillWindows();

    Actions m_actions;
    std::unique_ptr<QMenu> m_menu;
    QMenu* m_windows = nullptr;
    QSystemTrayIcon* m_icon = nullptr;
    std::vector<QAction*> m_recordEntries;
    QAction* m_stop = nullptr;
};

}  // namespace mirvo::app
