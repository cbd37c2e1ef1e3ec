#include "app/ui/inspector/SoundPane.h"

#include <utility>

#include "app/model/AppModel.h"
#include "app/ui/inspector/TranscriptSection.h"

namespace mirvo::app {

SoundPane::SoundPane(AppModel& model, MusicSection::Services music, QWidget* parent)
    : PaneForm(parent) {
    setObjectName(QStringLiteral("SoundPane"));
    auto* binder = new SettingsBinder(model.settingsStore(), this);
    // Named after their fields: two sliders share the label "Volume".
    const auto named = [](QWidget* control, const char* field) {
        control->setObjectName(QString::fromLatin1(field));
        return control;
    };
    // A screen reader reads the two "Volume" rows apart.
    const auto spoken = [](QWidget* control, const QString& name) {
        control->setAccessibleName(name);
        return control;
    };

    PaneSection* design = addSection(QStringLiteral("Sound design"));
    design->addRow(
        QStringLiteral("Click sounds"),
        named(binder->toggle(QStringLiteral("Click sounds"), &AppSettings::clickSFX, design),
              "clickSFX"));
    design->addRow(QStringLiteral("Transition whooshes"),
                   named(binder->toggle(QStringLiteral("Transition whooshes"),
                                        &AppSettings::whooshSFX, design),
                         "whooshSFX"));

    PaneSection* musicSection = addSection(QStringLiteral("Music"));
    musicSection->addRow(new MusicSection(model, std::move(music), musicSection));
    musicSection->addRow(
        QStringLiteral("Volume"),
        spoken(named(binder->slider(kMusicGain, &AppSettings::musicGainDb, musicSection),
                     "musicGainDb"),
               QStringLiteral("Music volume")));
    musicSection->addFootnote(
        QStringLiteral("Cuts are synced to the track's detected beat automatically."));

    PaneSection* narration = addSection(QStringLiteral("Narration"));
    narration->addRow(QStringLiteral("Record microphone"),
                      named(binder->toggle(QStringLiteral("Record microphone"),
                                           &AppSettings::recordNarration, narration),
                            "recordNarration"));
    narration->addRow(QStringLiteral("Show captions"),
                      named(binder->toggle(QStringLiteral("Show captions"),
                                           &AppSettings::showCaptions, narration),
                            "showCaptions"));
    narration->addRow(QStringLiteral("Voice volume"),
                      named(binder->slider(kVoiceGain, &AppSettings::narrationGainDb, narration),
                            "narrationGainDb"));
    narration->addFootnote(QStringLiteral(
        "Talk while you record: your voice is kept, cuts and speed-ups steer around it, and "
        "captions are transcribed on this computer."));

    addWidget(new TranscriptSection(model.analyses(), model.recordings()));

    PaneSection* system = addSection(QStringLiteral("System audio"));
    system->addRow(QStringLiteral("Record system audio"),
                   named(binder->toggle(QStringLiteral("Record system audio"),
                                        &AppSettings::recordSystemAudio, system),
                         "recordSystemAudio"));
    system->addRow(
        QStringLiteral("Volume"),
        spoken(named(binder->slider(kSystemAudioGain, &AppSettings::systemAudioGainDb, system),
                     "systemAudioGainDb"),
               QStringLiteral("System audio volume")));
    system->addFootnote(QStringLiteral(
        "The sounds the app you're recording makes. Kept where the video plays at normal speed; "
        "dropped in cuts and speed-ups."));
}

}  // namespace mirvo::app
