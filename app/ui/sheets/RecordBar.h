#pragma once
// The recording controls at the foot of the library sheet: three record buttons (the display
// under the pointer, a window, a dragged area), enabled only while the application is idle, and
// three chips that switch the microphone, the camera and the system audio for the next recording,
// usable in every phase. While the screen, input or accessibility grant is missing, a one-line
// hint stands in for all of them. Every action is a model call or a settings change. GUI thread
// only.
#include <QWidget>
#include <array>

class QAbstractButton;
class QLabel;

namespace mirvo::app {

class AppStatus;
class MainWindowState;
class PermissionMonitor;
class SettingsStore;
class TakeLifecycle;

class RecordBar final : public QWidget {
    Q_OBJECT

  public:
    RecordBar(AppStatus& status, SettingsStore& settings, TakeLifecycle& takes,
              PermissionMonitor& permissions, MainWindowState& window, QWidget* parent = nullptr);

  private:
    void showGrants();
    void showPhase();
    void showSources();

    AppStatus& m_status;
    SettingsStore& m_settings;
    TakeLifecycle& m_takes;
    PermissionMonitor& m_permissions;
    MainWindowState& m_window;
    QLabel* m_hint = nullptr;
    QWidget* m_controls = nullptr;
    std::array<QAbstractButton*, 3> m_buttons{};
    std::array<QAbstractButton*, 3> m_chips{};
};

}  // namespace mirvo::app
