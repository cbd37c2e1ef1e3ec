#pragma once
// The inspector's Canvas pane: the output's aspect and how the capture fills it. GUI thread only.
#include "app/ui/PaneForm.h"

namespace mirvo::app {

class AppModel;

class CanvasPane final : public PaneForm {
    Q_OBJECT

  public:
    explicit CanvasPane(AppModel& model, QWidget* parent = nullptr);

  private:
    AppModel& m_model;
};

}  // namespace mirvo::app
