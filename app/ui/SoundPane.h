#pragma once
// The inspector's Sound pane: sound effects, music, narration with its transcript, system audio.
// GUI thread only.
#include "app/ui/MusicSection.h"
#include "app/ui/PaneForm.h"

namespace mirvo::app {

class AppModel;

class SoundPane final : public PaneForm {
    Q_OBJECT

  public:
    SoundPane(AppModel& model, MusicSection::Services music, QWidget* parent = nullptr);

  private:
    AppModel& m_model;
};

}  // namespace mirvo::app
