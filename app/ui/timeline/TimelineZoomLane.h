#pragma once
// The edit timeline's zoom lane: the plan's zooms as bars at their span, the
// cuts as thin marks, and the user's corrections: a double-click in the lane
// adds a zoom, a click on a bar switches it off or on, dragging a bar moves it,
// dragging its right end stretches it, and menus change its level, reset,
// delete and restore. Every change goes to the model; the lane keeps only the
// drag in progress and redraws from the engine's next bars. GUI thread only.
#include <QPixmap>
#include <QString>
#include <map>
#include <memory>
#include <optional>

#include "app/ui/kit/RoundedSlices.h"
#include "app/ui/timeline/TimelineLane.h"
#include "app/ui/timeline/ZoomLaneRules.h"

class QMenu;

namespace mirvo::app {

class ZoomLane final : public TimelineLane {
  public:
    static constexpr double kPadding = 3;  // above and below the bars

    explicit ZoomLane(TimelineHost& host);
    ~ZoomLane() override;

    TimelineChanges dependsOn() const override;
    void paintStatic(QPainter& painter, const QRectF& lane) override;

    bool mousePress(QMouseEvent& event, const QRectF& lane) override;
    bool mouseMove(QMouseEvent& event, const QRectF& lane) override;
    bool mouseRelease(QMouseEvent& event, const QRectF& lane) override;
    bool mouseDoubleClick(QMouseEvent& event, const QRectF& lane) override;
    bool contextMenu(const QPointF& pos, const QPoint& globalPos, const QRectF& lane) override;
    QString toolTip(const QPointF& pos, const QRectF& lane) const override;
    std::optional<Qt::CursorShape> cursor(const QPointF& pos, const QRectF& lane) const override;

  private:
    using ZoomBar = LivePreviewEngine::ZoomBar;

    // A press on a bar; becomes a drag once it moves 3 points.
    struct BarPress {
        ZoomBar bar;
        double x0 = 0, x1 = 0;                   // the bar's raw span in the lane
        QPointF start;                           // lane coordinates
        std::optional<zoomlane::DragKind> kind;  // set once it is a drag
        double deltaX = 0;
    };
    // A press in empty lane space; scrubs once it moves 6 points.
    struct LanePress {
        QPointF start;
        bool scrubbing = false;
    };

    double xOf(double t, double width) const;
    // The bar under `pos` (widget coordinates), topmost first, drawn as it is
    // now.
    std::optional<ZoomBar> barAt(const QPointF& pos, const QRectF& lane) const;
    QRectF drawnRect(const ZoomBar& bar, const QRectF& lane) const;
    void paintBar(QPainter& painter, const ZoomBar& bar, const QRectF& rect, qreal ratio,
                  double freeRight);
    const QPixmap& label(const ZoomBar& bar, qreal ratio);

    void fillBarMenu(QMenu& menu, const ZoomBar& bar);
    void fillLaneMenu(QMenu& menu);
    void toggle(double id);

    std::optional<BarPress> m_barPress;
    std::optional<LanePress> m_lanePress;

    RoundedSlices m_fill;
    RoundedSlices m_border;
    RoundedSlices m_borderOff;
    RoundedSlices m_grip;
    std::map<std::pair<QString, qreal>, QPixmap> m_labels;  // by look and pixel ratio
};

}  // namespace mirvo::app
