#pragma once
// The inspector's Camera pane: whether the next recordings also record the webcam and how its
// bubble looks. No control is ever disabled: the bubble can be set up before recording with it.
// GUI thread only.
#include "app/ui/kit/PaneForm.h"

namespace mirvo::app {

class SettingsStore;

class CameraPane final : public PaneForm {
    Q_OBJECT

  public:
    explicit CameraPane(SettingsStore& settings, QWidget* parent = nullptr);
};

}  // namespace mirvo::app
