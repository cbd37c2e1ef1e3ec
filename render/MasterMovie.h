#pragma once
// What a recording's master movie holds, which outranks what its "meta.json" says of it: a
// recording a crash cut short holds fewer pictures than its meta claims, and a meta may be wrong
// about the movie's size. Event positions are the master's own pixels, whatever the meta says.
// Stateless; any thread.
#include <optional>
#include <vector>

#include "core/EditPlan.h"
#include "core/SessionBundle.h"
#include "core/SessionMeta.h"

namespace mirvo::MasterMovie {

// When the master's last picture stops showing, in source seconds; absent when it stores none.
// Throws the platform's error when the master cannot be read, mirvo::Error(1) without video.
std::optional<double> picturesEnd(const SessionBundle& bundle);

// The bundle's meta as its master bears it out, for the automatic edit and the preview: the
// master's own pixel size, and a duration that ends with its last picture when that comes
// earlier. Throws as picturesEnd does.
SessionMeta meta(const SessionBundle& bundle);

// The kept ranges of a time remap, ending at `end`: what lies past it is dropped.
std::vector<SpeedSegment> endingAt(const std::vector<SpeedSegment>& segments, double end);

}  // namespace mirvo::MasterMovie
