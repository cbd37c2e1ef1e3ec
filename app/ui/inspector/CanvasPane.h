#pragma once
// The inspector's Canvas pane: the output's aspect and, for a portrait or square canvas, whether
// the capture is fitted on the background or fills the canvas cropped. GUI thread only.
#include "app/ui/kit/PaneForm.h"

namespace mirvo::app {

class SettingsStore;

class CanvasPane final : public PaneForm {
    Q_OBJECT

  public:
    explicit CanvasPane(SettingsStore& settings, QWidget* parent = nullptr);
};

}  // namespace mirvo::app
