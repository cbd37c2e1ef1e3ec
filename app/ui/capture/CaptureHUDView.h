#pragma once
// The capture panel's row: "Record" (screen, window, area), "Screenshot" (screen, window, area,
// scrolling), "With" (the microphone, camera and system-audio switches for the next take) and a
// close button, each group under its title, the groups apart by dividers. A button closes the
// panel first and then asks the model; a switch flips its setting through the model (saved and
// undoable) and leaves the panel open. GUI thread only.
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractButton;

namespace mirvo::app {

class CaptureTools;
class MainWindowState;
class SettingsStore;
class TakeLifecycle;

class CaptureHUDView final : public QWidget {
    Q_OBJECT

  public:
    struct Actions {
        // Closes the panel: run before every button's action.
        std::function<void()> close;
        // Shows the main window in front, also after it was closed: the window picker the two
        // Window buttons ask for is a sheet of it.
        std::function<void()> presentMain;
    };

    CaptureHUDView(SettingsStore& settings, TakeLifecycle& takes, CaptureTools& captureTools,
                   MainWindowState& window, Actions actions, QWidget* parent = nullptr);

  private:
    void showSources();

    SettingsStore& m_settings;
    Actions m_actions;
    std::vector<QAbstractButton*> m_sources;  // in the order of the switches' settings
};

}  // namespace mirvo::app
