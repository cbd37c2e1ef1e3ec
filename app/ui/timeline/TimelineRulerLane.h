#pragma once
// The edit timeline's ruler: major ticks at the step, minor ticks at fifths of it, a time label
// right of each major tick (left out where it would run into the one before), and scrubbing: a
// press pauses playback and moves the playhead to the pointer, and so does every move while
// pressed. GUI thread only.
#include <QFont>

#include "app/ui/timeline/TimelineLane.h"

namespace mirvo::app {

class RulerLane final : public ScrubLane {
  public:
    static constexpr double kMajorTick = 6;
    static constexpr double kMinorTick = 3;
    static constexpr double kMajorOpacity = 0.35;
    static constexpr double kMinorOpacity = 0.18;
    static constexpr double kLabelRow = 14;  // the labels' row, at the ruler's bottom

    explicit RulerLane(TimelineHost& host);

    // The labels' font: mono, medium weight.
    static QFont labelFont();

    TimelineChanges dependsOn() const override;
    void paintStatic(QPainter& painter, const QRectF& lane) override;
};

}  // namespace mirvo::app
