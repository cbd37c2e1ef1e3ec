// The model's side of transcript edits: the selected recording's cached transcript, an edited one
// stored in the cache and in the bundle's "transcript.json" (the transcriber's own cache, so
// later launches load the edit), and a new transcription asked for.
#include <QString>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "app/model/AppModel.h"
#include "core/Json.h"
#include "intelligence/NarrationTranscriber.h"

namespace mirvo::app {

void AppModel::raiseTranscriptVersion() {
    ++m_transcriptVersion;
    emit transcriptVersionChanged();
}

const std::vector<TranscriptSegment>& AppModel::currentTranscript() const {
    static const std::vector<TranscriptSegment> none;
    if (!selectedSession()) return none;
    const auto found = m_transcripts.find(*selectedSession());
    return found != m_transcripts.end() ? found->second : none;
}

void AppModel::updateTranscript(std::vector<TranscriptSegment> segments) {
    if (!selectedSession()) return;
    const std::filesystem::path bundle = *selectedSession();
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
        setErrorMessage(QStringLiteral("Could not save captions: ") +
                        QString::fromStdString(description));
    };
    if (unencodable) {
        reportUnsaved(*unencodable);
    } else {
        m_services.fileWriter.writeBundleFile(
            NarrationTranscriber::cacheURL(bundle), std::move(bytes),
            [results = m_results, reportUnsaved](const std::filesystem::path&,
                                                 const std::string& message) {
                results.post([reportUnsaved, message] { reportUnsaved(message); });
            });
    }
    markRenderStale();
}

void AppModel::retranscribe() {
    if (!selectedSession()) return;
    const std::filesystem::path file = NarrationTranscriber::cacheURL(*selectedSession());
    // An edit still queued for writing would bring the file back after the delete.
    m_services.fileWriter.waitFor(file);
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    m_transcripts.erase(*selectedSession());
    raiseTranscriptVersion();
    analyzeNarrationIfNeeded();
}

}  // namespace mirvo::app
