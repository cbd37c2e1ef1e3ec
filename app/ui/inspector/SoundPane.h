#pragma once
// The inspector's Sound pane: sound effects, music, narration with its transcript, system audio.
// Every control writes one field of the model's settings; the transcript's lines go through the
// model's transcript operations. GUI thread only; the model outlives the pane.
#include "app/ui/inspector/MusicSection.h"
#include "app/ui/kit/PaneForm.h"

namespace mirvo::app {

class AppModel;

class SoundPane final : public PaneForm {
    Q_OBJECT

  public:
    // Decibels: the music never above 0 dB, voice and system audio up to +6 dB.
    static constexpr SettingSlider::Range kMusicGain{-24, 0};
    static constexpr SettingSlider::Range kVoiceGain{-12, 6};
    static constexpr SettingSlider::Range kSystemAudioGain{-18, 6};

    // `music`: what the embedded music controls reach outside themselves through.
    SoundPane(AppModel& model, MusicSection::Services music, QWidget* parent = nullptr);
};

}  // namespace mirvo::app
