// The plan inputs that come from the selected recording's files and the model's state; the rules
// they apply are PlanInputs'. Small synchronous reads on the GUI thread; only the title for the
// cards is kept, read at each keystroke of a card's text otherwise.
#include "app/model/AppModel.h"
#include "app/model/edit/SavedOverrides.h"
#include "app/model/library/BundleFiles.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

// The bundle's meta.json, read anew on each call: the recording may have been renamed since.
std::optional<SessionMeta> readMeta(const fs::path& bundle) {
    try {
        return SessionBundle::readMeta(bundle);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

AppModel::Narration AppModel::currentNarration() const {
    if (!selected()) return {};
    Narration narration;
    narration.transcript =
        PlanInputs::transcript(m_settings.settings(), m_analyses->currentTranscript());
    if (fileExists(*selected() / "narration.wav"))
        narration.plan =
            PlanInputs::narration(m_settings.settings(), *selected(), true, readMeta(*selected()));
    return narration;
}

std::optional<NarrationPlan> AppModel::currentSystemAudio() const {
    if (!selected() || !fileExists(*selected() / "system.wav")) return std::nullopt;
    return PlanInputs::systemAudio(m_settings.settings(), *selected(), true, readMeta(*selected()));
}

std::optional<WebcamPlan> AppModel::currentWebcam() const {
    if (!selected() || !fileExists(*selected() / "webcam.mov")) return std::nullopt;
    return PlanInputs::webcam(m_settings.settings(), *selected(), true, readMeta(*selected()));
}

PlanInputs::Cards AppModel::currentCards() const {
    if (!PlanInputs::wantsCards(m_settings.settings())) return {};
    PlanInputs::CardSources sources;
    if (const auto item = m_recordings.selectedItem(); item && item->appName)
        sources.appName = item->appName->toStdString();
    if (const auto& copy = m_editSession.videoCopy()) sources.generatedTitle = copy->title;
    if (selected()) {
        if (!m_selectedTitle) {
            const auto meta = readMeta(*selected());
            m_selectedTitle = meta ? meta->title : std::nullopt;
        }
        sources.recordingTitle = *m_selectedTitle;
    }
    return PlanInputs::cards(m_settings.settings(), sources);
}

PreviewInputs AppModel::previewBasis() const {
    const auto item = m_recordings.selectedItem();
    const double duration =
        PlanInputs::overridesDuration(item ? std::optional(item->duration) : std::nullopt);
    PreviewInputs inputs;
    inputs.settings = m_settings.settings();
    inputs.overrides = currentOverrides(m_editSession.edit(), duration);
    Narration narration = currentNarration();
    inputs.transcript = std::move(narration.transcript);
    inputs.narration = std::move(narration.plan);
    inputs.webcam = currentWebcam();
    return inputs;
}

}  // namespace mirvo::app
