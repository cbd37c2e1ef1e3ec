#pragma once
// The Recording tab of the settings window: the countdown before a take and the microphone and
// camera it records from. The device list is made and scanned the first time the pane is shown,
// then follows devices plugged in and removed while the pane lives; a stored device that is not
// plugged in stays chosen, shown as unplugged. GUI thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/PaneForm.h"
#include "platform/DeviceSource.h"

class QComboBox;

namespace mirvo::app {

class AppModel;
class CaptureDeviceList;

class RecordingPane final : public PaneForm {
    Q_OBJECT

  public:
    struct Services {
        // Where the devices come from; none: this computer's sound server and cameras.
        std::function<std::unique_ptr<platform::DeviceSource>()> devices;
    };

    explicit RecordingPane(AppModel& model, Services services = {}, QWidget* parent = nullptr);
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

    void fillDevices(const AppSettings& settings);
    void fill(DevicePicker& picker, const std::vector<platform::CaptureDevice>& devices,
              const AppSettings& settings);
    QComboBox* devicePicker(DevicePicker& picker, const QString& label, PaneSection& section);

    AppModel& m_model;
    Services m_services;
    SettingsBinder* m_binder = nullptr;
    CaptureDeviceList* m_devices = nullptr;
    DevicePicker m_microphone;
    DevicePicker m_camera;
};

}  // namespace mirvo::app
