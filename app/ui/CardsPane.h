#pragma once
// The inspector's Cards pane: title and end cards, their design, accent, length and previews. GUI thread only.
#include "app/ui/PaneForm.h"

namespace mirvo::app {

class AppModel;

class CardsPane final : public PaneForm {
    Q_OBJECT

  public:
    explicit CardsPane(AppModel& model, QWidget* parent = nullptr);

  private:
    AppModel& m_model;
};

}  // namespace mirvo::app
