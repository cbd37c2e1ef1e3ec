#pragma once
// The inspector's Camera pane: whether the webcam is recorded and how its bubble looks. GUI thread only.
#include "app/ui/PaneForm.h"

namespace mirvo::app {

class AppModel;

class CameraPane final : public PaneForm {
    Q_OBJECT

  public:
    explicit CameraPane(AppModel& model, QWidget* parent = nullptr);

  private:
    AppModel& m_model;
};

}  // namespace mirvo::app
