#pragma once
// The edit timeline's words lane: the captions as chips; a stub for now. GUI thread only.
#include "app/ui/TimelineLane.h"

namespace mirvo::app {

class WordsLane final : public TimelineLane {
  public:
    explicit WordsLane(TimelineHost& host);

    TimelineChanges dependsOn() const override;
    // Only while a caption has visible text.
    bool shown() const override;
    void paintStatic(QPainter& painter, const QRectF& lane) override;
};

}  // namespace mirvo::app
