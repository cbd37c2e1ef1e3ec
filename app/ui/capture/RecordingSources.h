#pragma once
// The three sources a take may record beside the screen (the microphone, the camera, the system
// audio), as the switches that turn them on for the next take show them. GUI thread only.
#include <QString>
#include <array>

#include "app/model/settings/AppSettings.h"
#include "app/ui/kit/IconSet.h"

namespace mirvo::app {

class SettingsStore;

struct RecordingSource {
    IconSet::Symbol symbol;
    const char* label;
    bool AppSettings::*setting;
};

inline constexpr std::array<RecordingSource, 3> kRecordingSources = {{
    {IconSet::Symbol::micFill, "Mic", &AppSettings::recordNarration},
    {IconSet::Symbol::webCameraFill, "Camera", &AppSettings::recordWebcam},
    {IconSet::Symbol::speakerWave2Fill, "Audio", &AppSettings::recordSystemAudio},
}};

// What a source's switch says it does: "Record the mic with your next recording".
QString recordingSourceHelp(const RecordingSource& source);
// Turns the source on when off and off when on, as a settings change (saved, undoable).
void flipRecordingSource(SettingsStore& settings, const RecordingSource& source);

}  // namespace mirvo::app
