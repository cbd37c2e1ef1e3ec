#pragma once
// The Recording tab of the settings window: the countdown before a take, muting notifications
// through two of the user's hooks, and the microphone and camera it records from. The device list
// is made and scanned the first time the pane is shown, then follows devices plugged in and
// removed while the pane lives; a stored device that is not plugged in stays chosen, shown as
// unplugged. The hooks folder is listed when the hooks' block comes into view and by "Check"; the
// names typed are checked against that listing. GUI thread only.
#include <QUrl>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/ui/kit/PaneForm.h"
#include "platform/DeviceSource.h"

class QComboBox;
class QLabel;

namespace mirvo::app {

class CaptureDeviceList;
class CaptureTools;
class SettingsStore;

class RecordingPane final : public PaneForm {
    Q_OBJECT

  public:
    struct Services {
        // Where the devices come from; none: this computer's sound server and cameras.
        std::function<std::unique_ptr<platform::DeviceSource>()> devices;
        // Opens the hooks folder; none: the desktop's file manager.
        std::function<void(const QUrl&)> openUrl;
    };

    RecordingPane(SettingsStore& settings, CaptureTools& captureTools, Services services = {},
                  QWidget* parent = nullptr);
    ~RecordingPane() override;

    // None until the pane was first shown.
    CaptureDeviceList* devices() const { return m_devices; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    struct DevicePicker {
        QComboBox* combo = nullptr;
        std::string AppSettings::*field = nullptr;
        QString unplugged;  // the row of a stored device that is not there
    };

    void buildFocusSetup(PaneSection& section);
    // Lists the hooks folder again and says what the stored names find in it.
    void scanHooks();
    void showHooks(const AppSettings& settings);
    void fillDevices(const AppSettings& settings);
    void fill(DevicePicker& picker, const std::vector<platform::CaptureDevice>& devices,
              const AppSettings& settings);
    QComboBox* devicePicker(DevicePicker& picker, const QString& label, PaneSection& section);

    SettingsStore& m_settings;
    CaptureTools& m_captureTools;
    Services m_services;
    SettingsBinder* m_binder = nullptr;
    CaptureDeviceList* m_devices = nullptr;
    DevicePicker m_microphone;
    DevicePicker m_camera;
    std::vector<QWidget*> m_focusRows;  // shown only while muting is on
    QLabel* m_hookSymbol = nullptr;
    QLabel* m_hookNote = nullptr;
    std::set<std::string> m_hooks;  // the last listing
    bool m_muting = false;          // as last shown
};

}  // namespace mirvo::app
