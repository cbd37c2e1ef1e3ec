// The plan inputs that come from the selected recording's files and the model's state; the rules
// they apply are PlanInputs'. Small synchronous reads on the GUI thread, nothing kept.
#include <system_error>

#include "app/model/AppModel.h"
#include "core/FileIO.h"
#include "core/Json.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

bool holds(const fs::path& bundle, const char* name) {
    std::error_code ignored;
    return fs::exists(bundle / name, ignored);
}

// The bundle's meta.json; none when it cannot be read or decoded.
std::optional<SessionMeta> readMeta(const fs::path& bundle) {
    try {
        return json::decode<SessionMeta>(readFile(bundle / "meta.json"));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

AppModel::Narration AppModel::currentNarration() const {
    if (!m_selected) return {};
    Narration narration;
    narration.transcript = PlanInputs::transcript(m_settings, currentTranscript());
    if (holds(*m_selected, "narration.wav"))
        narration.plan =
            PlanInputs::narration(m_settings, *m_selected, true, readMeta(*m_selected));
    return narration;
}

std::optional<NarrationPlan> AppModel::currentSystemAudio() const {
    if (!m_selected || !holds(*m_selected, "system.wav")) return std::nullopt;
    return PlanInputs::systemAudio(m_settings, *m_selected, true, readMeta(*m_selected));
}

std::optional<WebcamPlan> AppModel::currentWebcam() const {
    if (!m_selected || !holds(*m_selected, "webcam.mov")) return std::nullopt;
    return PlanInputs::webcam(m_settings, *m_selected, true, readMeta(*m_selected));
}

PlanInputs::Cards AppModel::currentCards() const {
    if (!PlanInputs::wantsCards(m_settings)) return {};
    PlanInputs::CardSources sources;
    if (const auto item = selectedItem(); item && item->appName)
        sources.appName = item->appName->toStdString();
    if (m_videoCopy) sources.generatedTitle = m_videoCopy->title;
    if (m_selected) {
        if (const auto meta = readMeta(*m_selected)) sources.recordingTitle = meta->title;
    }
    return PlanInputs::cards(m_settings, sources);
}

}  // namespace mirvo::app
