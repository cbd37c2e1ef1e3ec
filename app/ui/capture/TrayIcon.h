#pragma once
// The application's icon in the desktop's system tray: the record symbol, the stop symbol while a
// take runs. A click on it opens the menu bar panel below or above it, and closes it again when it
// is open. Where the desktop has no tray there is no icon; Qt puts it in place once a tray appears,
// and availabilityChanged says so. GUI thread only.
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QSystemTrayIcon;
class QTimer;

namespace mirvo::app {

class MenuBarPanel;

class TrayIcon final : public QObject {
    Q_OBJECT

  public:
    // How often a tray that comes or goes is looked for: Qt tells no one.
    static constexpr int kTrayCheckMs = 1'500;
    // How long a warning's notification asks to stay.
    static constexpr int kWarningMs = 10'000;

    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Whether the desktop has a system tray to show an icon in.
    static bool available();
    // Shows the icon, now where a tray exists, else once one appears; answers shown().
    bool show();
    // Whether the icon is on the desktop now.
    bool shown() const;

    // The panel a click opens and closes (not owned; null: a click does nothing).
    void setPanel(MenuBarPanel* panel) { m_panel = panel; }
    // The stop symbol while recording, else the record symbol.
    void setRecording(bool recording);
    // A warning of the take under way: the desktop's notification (where its tray offers them)
    // and, until the take ends, the icon's tooltip.
    void showWarning(const QString& title, const QString& text);
    bool showsStop() const { return m_recording; }
    // Where the icon is on the screen; empty where the tray does not tell.
    QRect geometry() const;
    // What a click on the icon does: the panel opens at the icon, or at `pointer` when the icon's
    // place is not known; an open panel closes.
    void click(QPoint pointer);

    // Where a panel of `size` goes for an icon at `icon` (global pixels; an empty rectangle: the
    // pointer's position) on a screen whose usable area is `screen`: centred under the icon, or
    // above it where there is no room below, moved inside the screen.
    static QPoint panelPosition(QSize size, QRect icon, QRect screen);

  signals:
    // The icon came onto the desktop or left it (a tray appeared or went).
    void availabilityChanged(bool shown);

  private:
    void checkAvailability();

    QSystemTrayIcon* m_icon = nullptr;  // made at the first show()
    QTimer* m_trayCheck;
    MenuBarPanel* m_panel = nullptr;
    bool m_recording = false;
    bool m_lastShown = false;
};

}  // namespace mirvo::app
