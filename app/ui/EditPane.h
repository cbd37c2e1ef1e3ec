#pragma once
// The inspector's Edit pane: how strongly the camera zooms, pacing, the semantic edit, the pointer and the overlays. GUI thread only.
#include "app/ui/PaneForm.h"

namespace mirvo::app {

class AppModel;

class EditPane final : public PaneForm {
    Q_OBJECT

  public:
    explicit EditPane(AppModel& model, QWidget* parent = nullptr);

  private:
    AppModel& m_model;
};

}  // namespace mirvo::app
