#pragma once
// The edit timeline's audio lane: the soundtrack's levels; a stub for now. GUI thread only.
#include "app/ui/TimelineLane.h"

namespace mirvo::app {

class AudioLane final : public TimelineLane {
  public:
    explicit AudioLane(TimelineHost& host);

    TimelineChanges dependsOn() const override;
    void paintStatic(QPainter& painter, const QRectF& lane) override;
};

}  // namespace mirvo::app
