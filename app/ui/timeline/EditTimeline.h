#pragma once
// The edit timeline under the live preview: the whole recording on one time axis as a card of
// stacked lanes (ruler, video and trim, zoom, audio, words) with the playhead over them. One
// painted widget; the lanes are objects it owns, in that order, each drawing in its rectangle.
//
// Drawing is cached in one layer per (size, pixel ratio, words lane shown): the card, its lane
// frames and each lane's static drawing, a lane drawn again only when a change it depends on
// arrives. A playhead tick repaints just the old and the new strip
// under the playhead. GUI thread only; the engine and the model outlive the timeline.
#include <QPixmap>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/ui/timeline/TimelineGeometry.h"
#include "app/ui/timeline/TimelineLane.h"
#include "app/ui/timeline/TimelineSources.h"

namespace mirvo::app {

class EditTimeline final : public QWidget, private TimelineHost {
    Q_OBJECT

  public:
    static constexpr double kPlayheadWidth = 1.5;
    static constexpr double kTriangleWidth = 10;
    static constexpr double kTriangleHeight = 6;

    EditTimeline(TimelineEngine& engine, TimelineModel& model, QWidget* parent = nullptr);
    ~EditTimeline() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The lane's rectangle in widget coordinates; empty for a lane not shown.
    QRectF laneRect(timeline::Lane lane) const;
    // The width W that every lane maps time over.
    double laneWidth() const;
    bool wordsShown() const;
    // The strip that the playhead covers (line and triangle), widget coordinates; empty while
    // the timeline has no length.
    QRect playheadStrip() const;

    // Draws the exposed part of the timeline at pixel ratio `ratio`; the paint event's work, open
    // to the benchmark. The painter's origin is the widget's.
    void paint(QPainter& painter, const QRect& exposed, qreal ratio);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

  private:
    // TimelineHost
    TimelineEngine& engine() const override { return m_engine; }
    TimelineModel& model() const override { return m_model; }
    QWidget& widget() override { return *this; }
    void invalidate(const TimelineLane& lane) override;
    void repaintLane(const TimelineLane& lane) override;
    void scrub(double xInLane, double laneWidth) override;

    void sourceChanged(TimelineChange change);
    // The card's height follows whether the words lane shows.
    void updateHeight();
    std::size_t indexOf(const TimelineLane& lane) const;
    // The lane under `pos`, if any, and its index.
    std::optional<std::size_t> laneAt(const QPointF& pos) const;
    // What a lane's cached drawing was made from: its changes and its own invalidations.
    std::uint64_t laneVersion(std::size_t index) const;
    // Draws the card layer and the lanes whose drawing is out of date into the composite.
    void refreshLayers(qreal ratio);
    void paintCard(QPainter& painter) const;
    void paintBareLane(QPainter& painter, timeline::Lane lane) const;
    void paintPlayhead(QPainter& painter) const;

    TimelineEngine& m_engine;
    TimelineModel& m_model;
    std::vector<std::unique_ptr<TimelineLane>> m_lanes;  // in timeline::kLanes order
    std::vector<std::uint64_t> m_ownVersions;            // per lane, raised by invalidate
    std::array<std::uint64_t, 10> m_changeCounts{};      // per TimelineChange bit

    // The caches.
    QPixmap m_composite;  // the card, its lane frames and every lane's static drawing
    QSize m_layerSize;
    qreal m_layerRatio = 0;
    bool m_layerWords = false;
    std::vector<std::optional<std::uint64_t>> m_drawnVersions;  // per lane; none: never drawn

    std::optional<std::size_t> m_pressedLane;  // the lane that took the press
    QRect m_lastPlayheadStrip;                 // where the playhead was last drawn
};

}  // namespace mirvo::app
