#pragma once
// The analysis engines of this computer: the frame analyser, the speech recogniser's transcript
// and the semantic read by the language model server on the loopback address. Each call reads
// and fills the bundle's own cache file, so a later run does not analyse again; a cancelled or
// stopped call writes none.
#include <stop_token>

#include "app/model/analyses/AnalysisEngines.h"

namespace mirvo::app {

class OnDeviceAnalyses final : public AnalysisEngines {
  public:
    std::vector<FramingHint> framingHints(const SessionBundle& bundle,
                                          std::stop_token stop) override;
    std::vector<TranscriptSegment> transcript(const SessionBundle& bundle,
                                              std::stop_token stop) override;
    std::optional<SemanticNotes> semantics(const SessionBundle& bundle,
                                           const std::vector<TranscriptSegment>& transcript,
                                           std::stop_token stop) override;
    void cancelAll() override;

  private:
    std::stop_source m_stop;
};

}  // namespace mirvo::app
