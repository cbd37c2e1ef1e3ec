#pragma once
// The edit timeline's video lane: the filmstrip, the trim window with its shades, border and
// grabbers, "Reset trim", and the trim gesture. GUI thread only.
#include "app/ui/TimelineLane.h"

namespace mirvo::app {

class VideoLane final : public TimelineLane {
  public:
    explicit VideoLane(TimelineHost& host);

    TimelineChanges dependsOn() const override;
    void paintStatic(QPainter& painter, const QRectF& lane) override;
};

}  // namespace mirvo::app
