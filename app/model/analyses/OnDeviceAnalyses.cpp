#include "OnDeviceAnalyses.h"

#include "intelligence/FrameAnalyzer.h"
#include "intelligence/LocalModelServer.h"
#include "intelligence/NarrationTranscriber.h"
#include "intelligence/SemanticAnalyzer.h"

namespace mirvo::app {
namespace {

// The stop of one call: asked when the caller's stop or the quit's is asked, whichever comes
// first. The engines take a single token.
class EitherStop {
  public:
    EitherStop(const std::stop_token& call, const std::stop_token& quit)
        : m_byCall(call, Ask{&m_source}), m_byQuit(quit, Ask{&m_source}) {}
    std::stop_token token() const { return m_source.get_token(); }

  private:
    struct Ask {
        std::stop_source* source;
        void operator()() const noexcept { source->request_stop(); }
    };
    // Before the callbacks, which may ask it to stop as they are made.
    std::stop_source m_source;
    std::stop_callback<Ask> m_byCall;
    std::stop_callback<Ask> m_byQuit;
};

}  // namespace

std::vector<FramingHint> OnDeviceAnalyses::framingHints(const SessionBundle& bundle,
                                                        std::stop_token stop) {
    const EitherStop either(stop, m_stop.get_token());
    return FrameAnalyzer::loadOrAnalyze(bundle.url, bundle.meta, bundle.events, either.token());
}

std::vector<TranscriptSegment> OnDeviceAnalyses::transcript(const SessionBundle& bundle,
                                                            std::stop_token stop) {
    const EitherStop either(stop, m_stop.get_token());
    return NarrationTranscriber::loadOrTranscribe(bundle.url, bundle.meta,
                                                  platform::systemEnglishModel(), either.token());
}

std::optional<SemanticNotes> OnDeviceAnalyses::semantics(
    const SessionBundle& bundle, const std::vector<TranscriptSegment>& transcript,
    std::stop_token stop) {
    const EitherStop either(stop, m_stop.get_token());
    // A server handle per read: it holds only its address, and reads of two recordings may run
    // at once.
    LocalModelServer server(std::string(kLocalModelServerAddress), {}, either.token());
    return SemanticAnalyzer::loadOrAnalyze(server, bundle.url, bundle.meta, bundle.events,
                                           transcript);
}

void OnDeviceAnalyses::cancelAll() {
    m_stop.request_stop();
}

}  // namespace mirvo::app
