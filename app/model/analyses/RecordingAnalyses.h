#pragma once
// The analyses part of the model: what the on-device analyses found in each recording (framing
// hints, transcript, semantic notes) and the beat grid of each music file, cached for the life of
// the process, and the preview feed, which hands the live preview the plan's inputs together with
// those findings. Every background task of a recording starts in startAnalysis and every result
// comes back through this part's own QueuedResults, keyed by the bundle (or music file) it was
// asked for. The rest of the model is read through the Context, at the moment it is needed; what
// this part changes elsewhere goes out by its signals, which the facade connects. GUI thread only.
#include <QObject>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "app/model/edit/PreviewInputs.h"
#include "app/model/system/QueuedResults.h"
#include "core/AnalysisRecords.h"
#include "core/SessionBundle.h"
#include "planner/BeatGrid.h"
#include "planner/EditPlanner.h"

namespace mirvo::app {

class AnalysisEngines;
class BundleCache;
class FileWriter;
class MusicAnalysis;
class PreviewFeed;

class RecordingAnalyses final : public QObject {
    Q_OBJECT

  public:
    // What the part reads of the rest of the model, each asked when it is needed.
    struct Context {
        // The bundle folder of the selected recording; none without a selection.
        std::function<std::optional<std::filesystem::path>()> selected;
        // The edit's music section (start, end) in seconds of the track; 0 and 0 included.
        std::function<std::pair<double, double>()> musicSection;
        // The preview's inputs that are not the analyses': the settings, the edit as overrides,
        // the narration with its transcript as the planner sees it, and the webcam.
        std::function<PreviewInputs()> previewBasis;
    };
    // The engines, the music reader and the bundle cache are shared with the tasks still running;
    // the file writer and the preview must outlive the part.
    struct Services {
        std::shared_ptr<AnalysisEngines> engines;
        std::shared_ptr<MusicAnalysis> music;
        std::shared_ptr<BundleCache> bundles;
        FileWriter& fileWriter;
        PreviewFeed& preview;
    };

    RecordingAnalyses(Services services, Context context, QObject* parent = nullptr);
    ~RecordingAnalyses() override;

    // Follows the selection: the analyses of every other recording stop (a queued one never runs,
    // a running one ends soon and stores nothing, as if never started), then what the selected
    // recording still lacks starts: the beat grid of its music, then its framing hints,
    // transcript and semantic notes (see the analyze functions below). Selecting a recording
    // again starts its stopped analyses afresh. Nothing starts without a selection.
    void analyzeSelected();
    // Makes sure the selected recording's music file has a beat grid: when none is cached, the
    // file is analysed in the background and the preview fed once the grid is in. A failed
    // analysis says nothing; a grid of a file replaced meanwhile is dropped.
    void analyzeMusicIfNeeded();
    // A new file at `file` (or none): its grid goes, and grids still being made of the old one
    // are dropped when they arrive.
    void musicFileReplaced(const std::filesystem::path& file);
    // The live preview's music: none until the file exists and its grid is cached; the section
    // as it stands (0 and 0 included).
    std::optional<EditPlanner::MusicInfo> currentMusicInfo() const;

    // Hands the live preview a complete snapshot of its inputs for the selected recording: the
    // context's basis with the music, the cached hints and (while semantic editing is on) notes.
    // Nothing when nothing is selected.
    void pushPreviewUpdate();

    // What the analyses found for a bundle while the application runs; none until one finished.
    std::optional<std::vector<FramingHint>> cachedFramingHints(
        const std::filesystem::path& bundle) const;
    std::optional<std::vector<TranscriptSegment>> cachedTranscript(
        const std::filesystem::path& bundle) const;
    std::optional<SemanticNotes> cachedSemantics(const std::filesystem::path& bundle) const;

    // The selected recording's cached transcript as stored (texts kept with captions off); empty
    // when nothing is selected or cached. The reference holds until the next transcript change
    // (transcriptVersion) or selection: views read it on every pointer move without a copy.
    const std::vector<TranscriptSegment>& currentTranscript() const;
    // Stores an edited transcript: the cache entry, transcriptVersion, "transcript.json" (written
    // in the background; a failure keeps the old file and the edit in memory, and says "Could not
    // save captions: " and why by captionSaveFailed), then transcriptEdited.
    void updateTranscript(std::vector<TranscriptSegment> segments);
    // Forgets the transcript (cache and "transcript.json"), raises transcriptVersion and asks for
    // a new transcription of the narration.
    void retranscribe();
    // Raised by one each time a transcript is stored or forgotten (transcriptVersionChanged);
    // caption views re-read currentTranscript.
    int transcriptVersion() const { return m_transcriptVersion; }

    // The engines, for the exports that plan with them.
    const std::shared_ptr<AnalysisEngines>& engines() const { return m_engines; }
    // Quitting: ends the running analyses soon and every later one at once.
    void cancelAll();
    // Drops every result still to come; the owner's destructor calls it first thing.
    void close() { m_results.close(); }

  signals:
    void transcriptVersionChanged();
    // An edited transcript was stored: the export is stale.
    void transcriptEdited();
    // The edited transcript could not be written; `message` says so to the user.
    void captionSaveFailed(const QString& message);

  private:
    // The three analyses of the selected recording: each returns at once when nothing is
    // selected, its result is cached or it must not start yet, else starts one pool task on the
    // loaded bundle whose result comes back by a queued call and is stored under that bundle.
    void analyzeFramingIfNeeded();
    void analyzeNarrationIfNeeded();
    void analyzeSemanticsIfNeeded();
    // Loads `bundle` on a pool thread and runs `work` on it there; what `work` returns is then run
    // on the GUI thread, unless the part is gone. A bundle that does not load ends the task.
    // `work` is handed the bundle's stop, asked once the selection leaves it.
    using Apply = std::function<void(RecordingAnalyses&)>;
    void startAnalysis(const std::filesystem::path& bundle,
                       std::function<Apply(const SessionBundle&, std::stop_token)> work);
    // Asks the analyses of every recording but `kept` to stop and forgets their stops.
    void stopAnalysesBut(const std::optional<std::filesystem::path>& kept);
    // Counts a stored or forgotten transcript and tells the views.
    void raiseTranscriptVersion();
    std::optional<std::filesystem::path> selectedMusicFile() const;

    std::shared_ptr<AnalysisEngines> m_engines;
    std::shared_ptr<MusicAnalysis> m_music;
    std::shared_ptr<BundleCache> m_bundles;
    FileWriter& m_fileWriter;
    PreviewFeed& m_preview;
    Context m_context;
    // Per bundle, for the life of the process; an entry, also an empty one, means done.
    std::map<std::filesystem::path, std::vector<FramingHint>> m_framingHints;
    std::map<std::filesystem::path, std::vector<TranscriptSegment>> m_transcripts;
    std::map<std::filesystem::path, SemanticNotes> m_semantics;
    // The stop shared by the tasks started for a recording since it was last selected.
    std::map<std::filesystem::path, std::stop_source> m_stops;
    int m_transcriptVersion = 0;
    std::map<std::filesystem::path, BeatGrid> m_beatGrids;               // by music file
    std::map<std::filesystem::path, std::uint64_t> m_musicFileVersions;  // by music file
    // The way back of every pool task of the part, closed first thing in the destructor.
    QueuedResults m_results{this};
};

}  // namespace mirvo::app
