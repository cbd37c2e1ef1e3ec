#include "OnDeviceAnalyses.h"

#include "intelligence/FrameAnalyzer.h"
#include "intelligence/LocalModelServer.h"
#include "intelligence/NarrationTranscriber.h"
#include "intelligence/SemanticAnalyzer.h"

namespace mirvo::app {

std::vector<FramingHint> OnDeviceAnalyses::framingHints(const SessionBundle& bundle) {
    return FrameAnalyzer::loadOrAnalyze(bundle.url, bundle.meta, bundle.events);
}

std::vector<TranscriptSegment> OnDeviceAnalyses::transcript(const SessionBundle& bundle) {
    return NarrationTranscriber::loadOrTranscribe(bundle.url, bundle.meta);
}

std::optional<SemanticNotes> OnDeviceAnalyses::semantics(
    const SessionBundle& bundle, const std::vector<TranscriptSegment>& transcript) {
    // A server handle per read: it holds only its address, and reads of two recordings may run
    // at once.
    LocalModelServer server;
    return SemanticAnalyzer::loadOrAnalyze(server, bundle.url, bundle.meta, bundle.events,
                                           transcript);
}

}  // namespace mirvo::app
