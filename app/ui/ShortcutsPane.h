#pragma once
// The Shortcuts tab of the settings window: a recorder per rebindable command, then the fixed keys. GUI thread only.
#include "app/ui/PaneForm.h"

namespace mirvo::app {

class AppModel;

class ShortcutsPane final : public PaneForm {
    Q_OBJECT

  public:
    explicit ShortcutsPane(AppModel& model, QWidget* parent = nullptr);

  private:
    AppModel& m_model;
};

}  // namespace mirvo::app
