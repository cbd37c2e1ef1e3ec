#pragma once
// The edit timeline's zoom lane: the plan's zooms as bars and the cuts as marks; a stub for now.
// GUI thread only.
#include "app/ui/TimelineLane.h"

namespace mirvo::app {

class ZoomLane final : public TimelineLane {
  public:
    explicit ZoomLane(TimelineHost& host);

    TimelineChanges dependsOn() const override;
    void paintStatic(QPainter& painter, const QRectF& lane) override;
};

}  // namespace mirvo::app
