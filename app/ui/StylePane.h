#pragma once
// The inspector's Style pane: padding, corners, shadow and the background gallery. GUI thread only.
#include "app/ui/PaneForm.h"

namespace mirvo::app {

class AppModel;

class StylePane final : public PaneForm {
    Q_OBJECT

  public:
    explicit StylePane(AppModel& model, QWidget* parent = nullptr);

  private:
    AppModel& m_model;
};

}  // namespace mirvo::app
