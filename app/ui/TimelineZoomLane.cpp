#include "app/ui/TimelineZoomLane.h"

#include <QPainter>

namespace mirvo::app {

ZoomLane::ZoomLane(TimelineHost& host) : TimelineLane(host) {}

TimelineChanges ZoomLane::dependsOn() const {
    return TimelineChange::zoomBars | TimelineChange::cuts | TimelineChange::zoomEdits;
}

void ZoomLane::paintStatic(QPainter&, const QRectF&) {}

}  // namespace mirvo::app
