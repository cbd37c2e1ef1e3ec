#include "OnDeviceAnalyses.h"

#include "intelligence/FrameAnalyzer.h"
#include "intelligence/LocalModelServer.h"
#include "intelligence/NarrationTranscriber.h"
#include "intelligence/SemanticAnalyzer.h"

namespace mirvo::app {

std::vector<FramingHint> OnDeviceAnalyses::framingHints(const SessionBundle& bundle) {
    return FrameAnalyzer::loadOrAnalyze(bundle.url, bundle.meta, bundle.events, m_stop.get_token());
}

std::vector<TranscriptSegment> OnDeviceAnalyses::transcript(const SessionBundle& bundle) {
    return NarrationTranscriber::loadOrTranscribe(
        bundle.url, bundle.meta, platform::systemEnglishModel(), m_stop.get_token());
}

std::optional<SemanticNotes> OnDeviceAnalyses::semantics(
    const SessionBundle& bundle, const std::vector<TranscriptSegment>& transcript) {
    // A server handle per read: it holds only its address, and reads of two recordings may run
    // at once.
    LocalModelServer server(std::string(kLocalModelServerAddress), {}, m_stop.get_token());
    return SemanticAnalyzer::loadOrAnalyze(server, bundle.url, bundle.meta, bundle.events,
                                           transcript);
}

void OnDeviceAnalyses::cancelAll() {
    m_stop.request_stop();
}

}  // namespace mirvo::app
