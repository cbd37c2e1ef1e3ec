#include "app/ui/timeline/TimelineLane.h"

#include <QMouseEvent>

namespace mirvo::app {

// A lane that draws only: it takes no event.
bool TimelineLane::mousePress(QMouseEvent&, const QRectF&) {
    return false;
}
bool TimelineLane::mouseMove(QMouseEvent&, const QRectF&) {
    return false;
}
bool TimelineLane::mouseRelease(QMouseEvent&, const QRectF&) {
    return false;
}
bool TimelineLane::mouseDoubleClick(QMouseEvent&, const QRectF&) {
    return false;
}
bool TimelineLane::contextMenu(const QPointF&, const QPoint&, const QRectF&) {
    return false;
}
QString TimelineLane::toolTip(const QPointF&, const QRectF&) const {
    return {};
}
std::optional<Qt::CursorShape> TimelineLane::cursor(const QPointF&, const QRectF&) const {
    return std::nullopt;
}

bool ScrubLane::mousePress(QMouseEvent& event, const QRectF& lane) {
    host().scrub(event.position().x() - lane.left(), lane.width());
    return true;
}

bool ScrubLane::mouseMove(QMouseEvent& event, const QRectF& lane) {
    host().scrub(event.position().x() - lane.left(), lane.width());
    return true;
}

bool ScrubLane::mouseRelease(QMouseEvent&, const QRectF&) {
    return true;
}

}  // namespace mirvo::app
