#pragma once
// The capture tools of the model: the screenshot commands (screen, area, window, scrolling), which
// hide the application, wait, pick or capture and open the editor, and the desktop's icons and the
// focus hooks that the tray and the settings switch. Every failure goes out as `failed`. GUI
// thread only.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "app/model/capture/DesktopIcons.h"
#include "app/model/capture/FocusShortcuts.h"
#include "app/model/capture/ScreenshotEditor.h"
#include "app/model/capture/ScreenshotTool.h"
#include "app/model/capture/ScrollingCapture.h"
#include "app/model/recording/RecordingPanels.h"
#include "app/model/settings/AppSettings.h"
#include "app/model/system/Clock.h"
#include "capture/CaptureSession.h"

namespace mirvo::app {

class CaptureTools final : public QObject {
    Q_OBJECT

  public:
    static constexpr double kScreenshotDelay = 0.35;  // seconds after hiding, before a screen shot

    // The services the tools use; all outlive the part.
    struct Services {
        Clock& clock;
        RecordingPanels& panels;
        ScreenshotTool& screenshots;
        ScreenshotEditor& screenshotEditor;
        ScrollingCapture& scrollingCapture;
        DesktopIcons& desktopIcons;
        FocusShortcuts& focusShortcuts;
    };
    // `settings` answers the settings now; `showApplication` brings the application back unless
    // a take counts down or records (what came back would be in its picture).
    CaptureTools(Services services, std::function<const AppSettings&()> settings,
                 std::function<void()> showApplication, QObject* parent = nullptr);

    // Each returns at once. The application comes back when the capture ends or is cancelled,
    // unless a take counts down or records then: only the editor window opens.
    // Hides the application and, after kScreenshotDelay, captures the display under the pointer
    // with the settings of that moment.
    void screenshotScreen();
    // Hides the application and, after kAreaPickerDelay, lets the user drag the area to capture,
    // with the settings of the moment it is picked; a cancelled pick says nothing.
    void screenshotArea();
    // The scrolling capture with the settings of this call; no picture says "Scrolling capture
    // did not complete.".
    void screenshotScrolling();
    // Captures `target` now (the window picker's choice) with the settings of this moment and
    // opens the picture in the screenshot editor; a failure says "Screenshot failed: " and why.
    void screenshot(const capture::CaptureTarget& target);

    // The desktop's icons, switched from the tray's panel.
    DesktopIcons& desktopIcons() { return m_services.desktopIcons; }
    // The user's programs run as a take begins and stops while notifications are muted.
    FocusShortcuts& focusShortcuts() { return m_services.focusShortcuts; }

  signals:
    // A capture that gave no picture; the owner shows `message` in place of any older problem.
    void failed(const QString& message);

  private:
    // The end of every screenshot: the application back, then the editor with `shot` and
    // `settings`, or `failed` with `failure` when there is no picture.
    void finishScreenshot(std::optional<Screenshot> shot, const AppSettings& settings,
                          const QString& failure);

    Services m_services;
    std::function<const AppSettings&()> m_settings;
    std::function<void()> m_showApplication;
};

}  // namespace mirvo::app
