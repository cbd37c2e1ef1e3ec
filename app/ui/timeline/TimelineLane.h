#pragma once
// One lane of the edit timeline (ruler, video, zoom, audio, words) and what the timeline offers
// it. EditTimeline owns the lanes, gives each its rectangle and routes the mouse to the lane
// under the press until the release. A lane draws in two passes: paintStatic into the
// timeline's cached layer, again only when one of the changes it depends on happened (or the
// lane called invalidate), and paintDynamic over the cache on every paint. Lanes draw inside
// their rectangle only: everything outside is clipped. GUI thread only.
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

#include "app/ui/timeline/TimelineSources.h"

class QMouseEvent;
class QPainter;
class QWidget;

namespace mirvo::app {

class TimelineLane;

class TimelineHost {
  public:
    virtual TimelineEngine& engine() const = 0;
    virtual TimelineModel& model() const = 0;
    // The timeline widget: parent of menus and pop-ups.
    virtual QWidget& widget() = 0;
    // The lane's own state changed what it draws: its cached layer is drawn again.
    virtual void invalidate(const TimelineLane& lane) = 0;
    // The lane's dynamic drawing changed: repaints the lane's rectangle from the cache.
    virtual void repaintLane(const TimelineLane& lane) = 0;
    // The common scrub: pauses playback, then moves the playhead to the time under `xInLane`.
    virtual void scrub(double xInLane, double laneWidth) = 0;

  protected:
    ~TimelineHost() = default;
};

class TimelineLane {
  public:
    explicit TimelineLane(TimelineHost& host) : m_host(host) {}
    virtual ~TimelineLane() = default;
    TimelineLane(const TimelineLane&) = delete;
    TimelineLane& operator=(const TimelineLane&) = delete;

    // The changes of the sources that alter paintStatic's result (a change of the time axis or
    // of the lane's size always does).
    virtual TimelineChanges dependsOn() const = 0;
    // Whether the lane is in the card at all (the words lane only with visible captions).
    virtual bool shown() const { return true; }

    // `lane`: the lane's rectangle in the painter's coordinates, in device-independent pixels.
    virtual void paintStatic(QPainter& painter, const QRectF& lane) = 0;
    virtual void paintDynamic(QPainter& painter, const QRectF& lane) {
        (void)painter;
        (void)lane;
    }

    // The mouse, in widget coordinates; true when the lane used the event. A lane that takes the
    // press gets the moves and the release that follow, wherever the pointer goes.
    virtual bool mousePress(QMouseEvent& event, const QRectF& lane);
    virtual bool mouseMove(QMouseEvent& event, const QRectF& lane);
    virtual bool mouseRelease(QMouseEvent& event, const QRectF& lane);
    virtual bool mouseDoubleClick(QMouseEvent& event, const QRectF& lane);
    // A secondary click at `pos` (widget coordinates); true when the lane showed a menu.
    virtual bool contextMenu(const QPointF& pos, const QPoint& globalPos, const QRectF& lane);
    // The tooltip at `pos`, empty for none.
    virtual QString toolTip(const QPointF& pos, const QRectF& lane) const;
    // The pointer's shape over `pos` while no button is down; none: the timeline's own.
    virtual std::optional<Qt::CursorShape> cursor(const QPointF& pos, const QRectF& lane) const;

  protected:
    TimelineHost& host() const { return m_host; }
    TimelineEngine& engine() const { return m_host.engine(); }
    TimelineModel& model() const { return m_host.model(); }

  private:
    TimelineHost& m_host;
};

// A lane whose press and every move scrub the playhead from the pointer's place (the ruler, the
// audio lane): nothing waits for the pointer to travel first.
class ScrubLane : public TimelineLane {
  public:
    using TimelineLane::TimelineLane;
    bool mousePress(QMouseEvent& event, const QRectF& lane) override;
    bool mouseMove(QMouseEvent& event, const QRectF& lane) override;
    bool mouseRelease(QMouseEvent& event, const QRectF& lane) override;
};

}  // namespace mirvo::app
