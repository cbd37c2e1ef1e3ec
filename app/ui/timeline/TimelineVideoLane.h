#pragma once
// The edit timeline's video lane: the filmstrip along the timeline, the trim's kept window with
// shades outside it, a white border and two grabbers, "Reset trim" while trimmed, and the trim
// gesture. A press near an edge moves that edge to the pointer at once; a press inside the window
// pauses and moves the playhead there, and the window follows only after more than 4 px of
// travel; a press outside moves the nearer edge. Every write goes to the model, which marks the
// export stale and joins the writes of one gesture into one "Trim" undo step. GUI thread only.
#include <QImage>
#include <QRectF>
#include <optional>
#include <vector>

#include "app/ui/timeline/TimelineLane.h"
#include "app/ui/timeline/TimelineTrim.h"

namespace mirvo::app {

class VideoLane final : public TimelineLane {
  public:
    static constexpr double kShadeOpacity = 0.65;
    static constexpr double kBorderWidth = 3;
    static constexpr double kBorderCorner = 6;
    static constexpr double kPillOpacity = 0.7;

    explicit VideoLane(TimelineHost& host);

    TimelineChanges dependsOn() const override;
    void paintStatic(QPainter& painter, const QRectF& lane) override;
    bool mousePress(QMouseEvent& event, const QRectF& lane) override;
    bool mouseMove(QMouseEvent& event, const QRectF& lane) override;
    bool mouseRelease(QMouseEvent& event, const QRectF& lane) override;

    // The trim as the lane reads it, for a lane `width` wide.
    trim::Inputs inputs(double width) const;
    // "Reset trim"'s rectangle in a lane at `lane`; empty while untrimmed.
    QRectF resetPill(const QRectF& lane) const;

  private:
    void paintStrip(QPainter& painter, const QRectF& lane);
    void write(const trim::Writes& writes);

    std::optional<trim::Drag> m_drag;  // the gesture under way
    double m_pressX = 0;               // in the lane
    bool m_pillPressed = false;

    // The filmstrip's frames scaled to their cells, made again only for new frames or sizes.
    std::vector<QImage> m_cells;
    std::vector<qint64> m_cellKeys;
    QSizeF m_cellSize;
    qreal m_cellRatio = 0;
};

}  // namespace mirvo::app
