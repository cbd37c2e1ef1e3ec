#include "app/ui/TimelineWordsLane.h"

#include <QPainter>

namespace mirvo::app {

WordsLane::WordsLane(TimelineHost& host) : TimelineLane(host) {}

TimelineChanges WordsLane::dependsOn() const {
    return TimelineChange::transcript;
}

bool WordsLane::shown() const {
    return false;
}

void WordsLane::paintStatic(QPainter&, const QRectF&) {}

}  // namespace mirvo::app
