#pragma once
// The edit timeline's audio lane: the levels of the soundtrack mixed for the
// current plan as bars on the lane's middle, or a note while there are none; a
// press or drag scrubs the playhead. GUI thread only.
#include "app/ui/timeline/TimelineLane.h"

namespace mirvo::app {

class AudioLane final : public ScrubLane {
  public:
    explicit AudioLane(TimelineHost& host);

    TimelineChanges dependsOn() const override;
    void paintStatic(QPainter& painter, const QRectF& lane) override;

};

}  // namespace mirvo::app
