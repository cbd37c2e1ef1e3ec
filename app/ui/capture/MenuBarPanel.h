#pragma once
// The panel the tray icon opens: the next step for what the application is doing (record the
// display under the pointer or toggle the capture panel; cancel the countdown; stop the take with
// its elapsed time), while idle three small actions, and always "Open Mirvo" and "Quit". Every
// action that leads elsewhere first closes the panel, then acts in the same turn. A popup: a press
// outside it closes it, and that press reaches nothing else. Observes the model; GUI thread only.
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QTimer;

namespace mirvo::app {

class AppStatus;
class CaptureTools;
class DesktopIcons;
class PermissionMonitor;
class SettingsStore;
class TakeLifecycle;

class MenuBarPanel final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 330;

    // Hides and shows the desktop's icons, where the desktop has a way to.
    struct DesktopIcons {
        // Asked each time the panel opens, as a desktop program may start or stop at any time;
        // none: always.
        std::function<bool()> available;
        std::function<bool()> hidden;
        std::function<void(bool)> setHidden;
    };
    struct Options {
        // Opens the capture panel, or closes it when open.
        std::function<void()> toggleCapturePanel;
        // Brings the application's windows back as they were.
        std::function<void()> openApplication;
        // The Quit command: saves a take under way, then ends the application.
        std::function<void()> quit;
        // None: no desktop-icons tile. Otherwise the tile shows while the panel is open and the
        // desktop can switch its icons.
        std::optional<DesktopIcons> desktopIcons;
    };

    MenuBarPanel(AppStatus& status, SettingsStore& settings, TakeLifecycle& takes,
                 CaptureTools& captureTools, PermissionMonitor& permissions, Options options,
                 QWidget* parent = nullptr);

    // The tile's calls into `icons`, which must outlive the panel.
    static std::optional<DesktopIcons> desktopIconsOf(app::DesktopIcons& icons);
    ~MenuBarPanel() override;

    // Opens the panel with its top-left corner at `topLeft` (global pixels).
    void showAt(QPoint topLeft);
    // Closes the panel; nothing when it is closed.
    void dismiss();

    // The recording row's subtitle: "Recording · " and the whole seconds since `started` as
    // minutes (never wrapped at 60) and two-digit seconds; 0:00 without a start.
    static QString elapsedText(const std::optional<QDateTime>& started, const QDateTime& now);
    // Whether the elapsed time is being redrawn: only while the panel shows a take.
    bool ticking() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void showState();
    void showHints();
    // Shows the desktop-icons tile, made the first time it is needed, when the desktop can
    // switch its icons now, with their state read afresh; hides it when not.
    void showDesktopTile();
    void tick();
    // Closes the panel, then runs `action`.
    void dismissThen(const std::function<void()>& action);

    AppStatus& m_status;
    SettingsStore& m_settings;
    TakeLifecycle& m_takes;
    PermissionMonitor& m_permissions;
    Options m_options;
    QWidget* m_idleRows = nullptr;
    QAbstractButton* m_record = nullptr;
    QAbstractButton* m_capturePanel = nullptr;
    QAbstractButton* m_countdown = nullptr;
    QAbstractButton* m_recording = nullptr;
    QWidget* m_smallActions = nullptr;
    QAbstractButton* m_desktopTile = nullptr;
    bool m_desktopHidden = false;
    QTimer* m_tick = nullptr;
};

}  // namespace mirvo::app
