#pragma once
// The on-device analyses the model runs on a selected recording, over its loaded bundle: main
// wires the real engines, tests fakes. Blocking; called on pool threads, several at once, also
// after the model that started them is gone. A call whose `stop` is asked, or that cancelAll()
// ends, throws Cancelled (core/Cancelled.h) soon, which is no std::exception and never a result,
// and leaves no cache file behind.
#include <optional>
#include <stop_token>
#include <vector>

#include "core/AnalysisRecords.h"
#include "core/SessionBundle.h"
#include "core/SideMediaPlans.h"

namespace mirvo::app {

class AnalysisEngines {
  public:
    virtual ~AnalysisEngines() = default;
    // The framing hints of the recording's clicks. May throw when the movie cannot be analysed.
    virtual std::vector<FramingHint> framingHints(const SessionBundle& bundle,
                                                  std::stop_token stop) = 0;
    // The transcript of the recording's narration; empty when nothing was heard. Throws nothing
    // but Cancelled.
    virtual std::vector<TranscriptSegment> transcript(const SessionBundle& bundle,
                                                      std::stop_token stop) = 0;
    // The hero moment and chapters read with `transcript`; none when no read could be made.
    virtual std::optional<SemanticNotes> semantics(const SessionBundle& bundle,
                                                   const std::vector<TranscriptSegment>& transcript,
                                                   std::stop_token stop) = 0;
    // Ends the running calls soon and every later one at once, each by throwing Cancelled: for
    // quitting, which must not wait for an analysis. For good; any thread.
    virtual void cancelAll() {}
};

// Finds nothing: no hints, an empty transcript, no notes.
struct NoAnalysisEngines final : AnalysisEngines {
    std::vector<FramingHint> framingHints(const SessionBundle&, std::stop_token) override {
        return {};
    }
    std::vector<TranscriptSegment> transcript(const SessionBundle&, std::stop_token) override {
        return {};
    }
    std::optional<SemanticNotes> semantics(const SessionBundle&,
                                           const std::vector<TranscriptSegment>&,
                                           std::stop_token) override {
        return std::nullopt;
    }
};

}  // namespace mirvo::app
