#include "app/ui/TimelineVideoLane.h"

#include <QPainter>

namespace mirvo::app {

VideoLane::VideoLane(TimelineHost& host) : TimelineLane(host) {}

TimelineChanges VideoLane::dependsOn() const {
    return TimelineChange::thumbnails | TimelineChange::trim;
}

void VideoLane::paintStatic(QPainter&, const QRectF&) {}

}  // namespace mirvo::app
