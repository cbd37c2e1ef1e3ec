#pragma once
// The hot keys' actions on the application model. The hot-key service is handed to the model when
// the model is made, so the model is attached afterwards; a press before that, or after the model
// is gone, does nothing. GUI thread only.
#include <QPointer>
#include <functional>

#include "app/model/AppModel.h"
#include "app/model/settings/GlobalHotkeyService.h"

namespace mirvo::app {

class ModelHotkeyActions final : public HotkeyActions {
  public:
    void attach(AppModel* model) { m_model = model; }
    void toggleRecording() override {
        if (m_model) m_model->takes().toggleRecording();
    }
    // The capture panel belongs to the windows, which hand over how to toggle it.
    void setCapturePanelToggle(std::function<void()> toggle) { m_togglePanel = std::move(toggle); }
    void toggleCapturePanel() override {
        if (m_togglePanel) m_togglePanel();
    }

  private:
    QPointer<AppModel> m_model;
    std::function<void()> m_togglePanel;
};

}  // namespace mirvo::app
