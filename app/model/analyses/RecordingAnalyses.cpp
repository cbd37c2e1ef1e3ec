// The three on-device analyses a selection starts, the music's beat grid, their caches, the
// transcript's edits (stored in the cache and in the bundle's "transcript.json", the transcriber's
// own cache, so later launches load the edit) and the feed that hands the live preview everything
// it plans from.
#include "app/model/analyses/RecordingAnalyses.h"

#include <QThreadPool>
#include <exception>
#include <string>
#include <system_error>

#include "app/model/AppServices.h"
#include "app/model/analyses/AnalysisEngines.h"
#include "app/model/analyses/MusicAnalysis.h"
#include "app/model/edit/PlanInputs.h"
#include "app/model/library/BundleCache.h"
#include "app/model/library/BundleFiles.h"
#include "app/model/render/FileWriter.h"
#include "app/model/system/WorkPool.h"
#include "core/Cancelled.h"
#include "core/Json.h"
#include "intelligence/NarrationTranscriber.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

template <class Map>
std::optional<typename Map::mapped_type> lookUp(const Map& map, const fs::path& key) {
    const auto found = map.find(key);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

// Starts `task` on the work pool; nothing once the application object is gone.
void runOnPool(std::function<void()> task) {
    // Once the application object is gone there is no pool, and no event loop to apply a result.
    if (QThreadPool* pool = workPool()) pool->start(std::move(task));
}

}  // namespace

RecordingAnalyses::RecordingAnalyses(Services services, Context context, QObject* parent)
    : QObject(parent),
      m_engines(std::move(services.engines)),
      m_music(std::move(services.music)),
      m_bundles(std::move(services.bundles)),
      m_fileWriter(services.fileWriter),
      m_preview(services.preview),
      m_context(std::move(context)) {}

RecordingAnalyses::~RecordingAnalyses() {
    m_results.close();
}

void RecordingAnalyses::cancelAll() {
    stopAnalysesBut(std::nullopt);
    m_engines->cancelAll();
}

std::optional<std::vector<FramingHint>> RecordingAnalyses::cachedFramingHints(
    const fs::path& bundle) const {
    return lookUp(m_framingHints, bundle);
}

std::optional<std::vector<TranscriptSegment>> RecordingAnalyses::cachedTranscript(
    const fs::path& bundle) const {
    return lookUp(m_transcripts, bundle);
}

std::optional<SemanticNotes> RecordingAnalyses::cachedSemantics(const fs::path& bundle) const {
    return lookUp(m_semantics, bundle);
}

void RecordingAnalyses::analyzeSelected() {
    // Recordings the user has left must not hold the pool's threads, and the CPU, that the
    // selected one and the exports need; their caches make the work done so far cheap to resume.
    const auto selected = m_context.selected();
    stopAnalysesBut(selected);
    if (!selected) return;
    analyzeMusicIfNeeded();
    analyzeFramingIfNeeded();
    analyzeNarrationIfNeeded();
    analyzeSemanticsIfNeeded();
}

void RecordingAnalyses::stopAnalysesBut(const std::optional<fs::path>& kept) {
    for (auto entry = m_stops.begin(); entry != m_stops.end();) {
        if (entry->first == kept) {
            ++entry;
            continue;
        }
        entry->second.request_stop();
        entry = m_stops.erase(entry);
    }
}

void RecordingAnalyses::startAnalysis(
    const fs::path& bundle, std::function<Apply(const SessionBundle&, std::stop_token)> work) {
    // Nothing marks a task as running: a recording selected again before its result arrived is
    // analysed again, and the result stored last wins.
    // The bundle comes through the cache the preview plans from: an hour-long take's events are
    // decoded once for both.
    runOnPool([bundle, work = std::move(work), stop = m_stops[bundle].get_token(),
               results = m_results, bundles = m_bundles, this] {
        // Left before its turn came: the bundle is not even loaded.
        if (stop.stop_requested()) return;
        std::shared_ptr<const SessionBundle> loaded;
        try {
            loaded = bundles->load(bundle);
        } catch (const std::exception&) {
            // Nothing is cached, so the next selection tries again.
            return;
        }
        Apply apply;
        try {
            apply = work(*loaded, stop);
        } catch (const Cancelled&) {
            // Left or quitting: a stopped analysis has no result to store, and nothing failed.
            return;
        }
        // `this` is only reached through the queued call, which never runs once the part is
        // gone.
        results.post([this, apply = std::move(apply)] { apply(*this); });
    });
}

void RecordingAnalyses::analyzeFramingIfNeeded() {
    const auto selected = m_context.selected();
    if (!selected) return;
    const fs::path bundle = *selected;
    if (m_framingHints.contains(bundle)) return;
    startAnalysis(
        bundle,
        [bundle, engines = m_engines](const SessionBundle& loaded, std::stop_token stop) -> Apply {
            std::vector<FramingHint> hints;
            try {
                hints = engines->framingHints(loaded, std::move(stop));
            } catch (const std::exception&) {
                // Cached empty all the same, so a failing movie is not analysed again this run.
            }
            return [bundle, hints = std::move(hints)](RecordingAnalyses& part) {
                part.m_framingHints[bundle] = hints;
                if (!hints.empty() && part.m_context.selected() == bundle) part.pushPreviewUpdate();
            };
        });
}

void RecordingAnalyses::analyzeNarrationIfNeeded() {
    const auto selected = m_context.selected();
    if (!selected) return;
    const fs::path bundle = *selected;
    if (m_transcripts.contains(bundle) || !fileExists(bundle / "narration.wav")) return;
    startAnalysis(
        bundle,
        [bundle, engines = m_engines](const SessionBundle& loaded, std::stop_token stop) -> Apply {
            std::vector<TranscriptSegment> segments;
            try {
                segments = engines->transcript(loaded, std::move(stop));
            } catch (const std::exception&) {
                // Not expected of a transcriber; stored as a recording in which nothing was heard.
            }
            return [bundle, segments = std::move(segments)](RecordingAnalyses& part) {
                part.m_transcripts[bundle] = segments;
                part.raiseTranscriptVersion();
                if (!segments.empty() && part.m_context.selected() == bundle)
                    part.pushPreviewUpdate();
                // Serves whatever is selected now; when that is another recording, this one's read
                // starts the next time it is selected.
                part.analyzeSemanticsIfNeeded();
            };
        });
}

void RecordingAnalyses::analyzeSemanticsIfNeeded() {
    const auto selected = m_context.selected();
    if (!selected) return;
    const fs::path bundle = *selected;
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
                  [bundle, transcript = std::move(transcript), engines = m_engines](
                      const SessionBundle& loaded, std::stop_token stop) -> Apply {
                      std::optional<SemanticNotes> notes;
                      try {
                          notes = engines->semantics(loaded, transcript, std::move(stop));
                      } catch (const std::exception&) {
                      }
                      return [bundle, notes = std::move(notes)](RecordingAnalyses& part) {
                          // No notes are not cached: the model server may be up by the next
                          // selection.
                          if (!notes) return;
                          part.m_semantics[bundle] = *notes;
                          if (part.m_context.selected() == bundle) part.pushPreviewUpdate();
                      };
                  });
}

std::optional<fs::path> RecordingAnalyses::selectedMusicFile() const {
    const auto selected = m_context.selected();
    if (!selected) return std::nullopt;
    return *selected / "music.m4a";
}

void RecordingAnalyses::musicFileReplaced(const fs::path& file) {
    m_beatGrids.erase(file);
    ++m_musicFileVersions[file];
}

void RecordingAnalyses::analyzeMusicIfNeeded() {
    const auto music = selectedMusicFile();
    if (!music || !fileExists(*music) || m_beatGrids.count(*music)) return;
    const std::uint64_t version = m_musicFileVersions[*music];
    runOnPool([reader = m_music, results = m_results, file = *music, version, this] {
        BeatGrid grid;
        try {
            grid = reader->beatGrid(file);
        } catch (...) {
            return;  // no grid and no message: the next selection or track tries again
        }
        results.post([this, file, version, grid] {
            if (m_musicFileVersions[file] != version) return;
            m_beatGrids[file] = grid;
            pushPreviewUpdate();
        });
    });
}

std::optional<EditPlanner::MusicInfo> RecordingAnalyses::currentMusicInfo() const {
    const auto music = selectedMusicFile();
    if (!music || !fileExists(*music)) return std::nullopt;
    const auto grid = m_beatGrids.find(*music);
    if (grid == m_beatGrids.end()) return std::nullopt;
    const auto [start, end] = m_context.musicSection();
    return EditPlanner::MusicInfo{music->string(), grid->second, start, end};
}

void RecordingAnalyses::pushPreviewUpdate() {
    const auto selected = m_context.selected();
    if (!selected) return;
    PreviewInputs inputs = m_context.previewBasis();
    inputs.music = currentMusicInfo();
    inputs.framingHints = lookUp(m_framingHints, *selected).value_or(std::vector<FramingHint>{});
    inputs.semantics = PlanInputs::semantics(inputs.settings, lookUp(m_semantics, *selected));
    m_preview.update(inputs);
}

void RecordingAnalyses::raiseTranscriptVersion() {
    ++m_transcriptVersion;
    emit transcriptVersionChanged();
}

const std::vector<TranscriptSegment>& RecordingAnalyses::currentTranscript() const {
    static const std::vector<TranscriptSegment> none;
    const auto selected = m_context.selected();
    if (!selected) return none;
    const auto found = m_transcripts.find(*selected);
    return found != m_transcripts.end() ? found->second : none;
}

void RecordingAnalyses::updateTranscript(std::vector<TranscriptSegment> segments) {
    const auto selected = m_context.selected();
    if (!selected) return;
    const fs::path bundle = *selected;
    std::string bytes;
    std::optional<std::string> unencodable;
    try {
        bytes = json::encode(segments);
    } catch (const std::exception& e) {
        unencodable = e.what();  // a time JSON cannot write: the file keeps its last good state
    }
    m_transcripts[bundle] = std::move(segments);
    raiseTranscriptVersion();
    // The edit stays in memory either way; the user only needs to know that a later launch will
    // not find it.
    const auto reportUnsaved = [this](const std::string& description) {
        emit captionSaveFailed(QStringLiteral("Could not save captions: ") +
                               QString::fromStdString(description));
    };
    if (unencodable) {
        reportUnsaved(*unencodable);
    } else {
        m_fileWriter.writeBundleFile(
            NarrationTranscriber::cacheURL(bundle), std::move(bytes),
            [results = m_results, reportUnsaved](const fs::path&, const std::string& message) {
                results.post([reportUnsaved, message] { reportUnsaved(message); });
            });
    }
    emit transcriptEdited();
}

void RecordingAnalyses::retranscribe() {
    const auto selected = m_context.selected();
    if (!selected) return;
    const fs::path file = NarrationTranscriber::cacheURL(*selected);
    // An edit still queued for writing would bring the file back after the delete.
    m_fileWriter.waitFor(file);
    std::error_code ignored;
    fs::remove(file, ignored);
    m_transcripts.erase(*selected);
    raiseTranscriptVersion();
    analyzeNarrationIfNeeded();
}

}  // namespace mirvo::app
