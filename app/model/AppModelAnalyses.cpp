// The three on-device analyses a selection starts, their per-recording caches, and the feed that
// hands the live preview everything it plans from.
#include <QThreadPool>
#include <exception>
#include <system_error>

#include "AppModel.h"
#include "app/model/edit/PlanInputs.h"
#include "app/model/edit/SavedOverrides.h"
#include "app/model/library/BundleFiles.h"
#include "core/Cancelled.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

template <class Map>
std::optional<typename Map::mapped_type> lookUp(const Map& map, const fs::path& key) {
    const auto found = map.find(key);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

}  // namespace

std::optional<std::vector<FramingHint>> AppModel::cachedFramingHints(const fs::path& bundle) const {
    return lookUp(m_framingHints, bundle);
}

std::optional<std::vector<TranscriptSegment>> AppModel::cachedTranscript(
    const fs::path& bundle) const {
    return lookUp(m_transcripts, bundle);
}

std::optional<SemanticNotes> AppModel::cachedSemantics(const fs::path& bundle) const {
    return lookUp(m_semantics, bundle);
}

void AppModel::runOnPool(std::function<void()> task) {
    // Once the application object is gone there is no pool, and no event loop to apply a result.
    if (QThreadPool* pool = QThreadPool::globalInstance()) pool->start(std::move(task));
}

void AppModel::startAnalysis(const fs::path& bundle,
                             std::function<Apply(const SessionBundle&)> work) {
    // Nothing marks a task as running and a selection change cancels none: a recording selected
    // again before its result arrived is analysed again, and the result stored last wins.
    // The bundle comes through the cache the preview plans from: an hour-long take's events are
    // decoded once for both.
    std::shared_ptr<BundleCache> bundles = m_services.bundles;
    runOnPool([bundle, work = std::move(work), results = m_results, bundles, this] {
        std::shared_ptr<const SessionBundle> loaded;
        try {
            loaded = bundles->load(bundle);
        } catch (const std::exception&) {
            // Nothing is cached, so the next selection tries again.
            return;
        }
        Apply apply;
        try {
            apply = work(*loaded);
        } catch (const Cancelled&) {
            // Quitting: a stopped analysis has no result to store.
            return;
        }
        // `this` is only reached through the queued call, which never runs once the model is
        // gone.
        results.post([this, apply = std::move(apply)] { apply(*this); });
    });
}

void AppModel::analyzeFramingIfNeeded() {
    if (!selectedSession()) return;
    const fs::path bundle = *selectedSession();
    if (m_framingHints.contains(bundle)) return;
    startAnalysis(bundle, [bundle, engines = m_engines](const SessionBundle& loaded) -> Apply {
        std::vector<FramingHint> hints;
        try {
            hints = engines->framingHints(loaded);
        } catch (const std::exception&) {
            // Cached empty all the same, so a failing movie is not analysed again this run.
        }
        return [bundle, hints = std::move(hints)](AppModel& model) {
            model.m_framingHints[bundle] = hints;
            if (!hints.empty() && model.selectedSession() == bundle) model.pushPreviewUpdate();
        };
    });
}

void AppModel::analyzeNarrationIfNeeded() {
    if (!selectedSession()) return;
    const fs::path bundle = *selectedSession();
    if (m_transcripts.contains(bundle) || !fileExists(bundle / "narration.wav")) return;
    startAnalysis(bundle, [bundle, engines = m_engines](const SessionBundle& loaded) -> Apply {
        std::vector<TranscriptSegment> segments;
        try {
            segments = engines->transcript(loaded);
        } catch (const std::exception&) {
            // Not expected of a transcriber; stored as a recording in which nothing was heard.
        }
        return [bundle, segments = std::move(segments)](AppModel& model) {
            model.m_transcripts[bundle] = segments;
            model.raiseTranscriptVersion();
            if (!segments.empty() && model.selectedSession() == bundle) model.pushPreviewUpdate();
            // Serves whatever is selected now; when that is another recording, this one's read
            // starts the next time it is selected.
            model.analyzeSemanticsIfNeeded();
        };
    });
}

void AppModel::analyzeSemanticsIfNeeded() {
    if (!selectedSession()) return;
    const fs::path bundle = *selectedSession();
    if (m_semantics.contains(bundle)) return;
    std::vector<TranscriptSegment> transcript;
    if (fileExists(bundle / "narration.wav")) {
        const auto cached = m_transcripts.find(bundle);
        // The read waits for the transcript; storing it calls this again.
        if (cached == m_transcripts.end()) return;
        transcript = cached->second;
    }
    // The read runs whatever semanticEdit says: the setting only decides whether its notes are
    // used, and turning it on must not wait for a read.
    startAnalysis(bundle,
                  [bundle, transcript = std::move(transcript),
                   engines = m_engines](const SessionBundle& loaded) -> Apply {
                      std::optional<SemanticNotes> notes;
                      try {
                          notes = engines->semantics(loaded, transcript);
                      } catch (const std::exception&) {
                      }
                      return [bundle, notes = std::move(notes)](AppModel& model) {
                          // No notes are not cached: the model server may be up by the next
                          // selection.
                          if (!notes) return;
                          model.m_semantics[bundle] = *notes;
                          if (model.selectedSession() == bundle) model.pushPreviewUpdate();
                      };
                  });
}

void AppModel::pushPreviewUpdate() {
    if (!selectedSession()) return;
    const auto item = selectedItem();
    const double duration =
        PlanInputs::overridesDuration(item ? std::optional(item->duration) : std::nullopt);
    PreviewInputs inputs;
    inputs.settings = m_settings;
    inputs.overrides = currentOverrides(edit(), duration);
    inputs.music = currentMusicInfo();
    inputs.framingHints =
        lookUp(m_framingHints, *selectedSession()).value_or(std::vector<FramingHint>{});
    Narration narration = currentNarration();
    inputs.transcript = std::move(narration.transcript);
    inputs.narration = std::move(narration.plan);
    inputs.semantics = PlanInputs::semantics(m_settings, lookUp(m_semantics, *selectedSession()));
    inputs.webcam = currentWebcam();
    m_services.preview->update(inputs);
}

}  // namespace mirvo::app
