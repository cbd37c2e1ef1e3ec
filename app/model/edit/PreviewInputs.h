#pragma once
// Everything the live preview plans the selected recording from, as one complete snapshot: a
// newer one supersedes an older one that has not been planned yet. A plain value.
#include <optional>
#include <vector>

#include "app/model/settings/AppSettings.h"
#include "core/AnalysisRecords.h"
#include "core/Overrides.h"
#include "core/SideMediaPlans.h"
#include "planner/EditPlanner.h"

namespace mirvo::app {

struct PreviewInputs {
    AppSettings settings;
    Overrides overrides;  // the user's edits, for the selected recording's duration
    std::optional<EditPlanner::MusicInfo> music;
    std::vector<FramingHint> framingHints;
    std::vector<TranscriptSegment> transcript;
    std::optional<NarrationPlan> narration;
    std::optional<SemanticNotes> semantics;  // none while semantic editing is off
    std::optional<WebcamPlan> webcam;

    bool operator==(const PreviewInputs& other) const {
        const auto sameMusic = [](const EditPlanner::MusicInfo& a,
                                  const EditPlanner::MusicInfo& b) {
            return a.file == b.file && a.grid == b.grid && a.start == b.start && a.end == b.end;
        };
        return settings == other.settings && overrides == other.overrides &&
               music.has_value() == other.music.has_value() &&
               (!music || sameMusic(*music, *other.music)) && framingHints == other.framingHints &&
               transcript == other.transcript && narration == other.narration &&
               semantics == other.semantics && webcam == other.webcam;
    }
};

}  // namespace mirvo::app
