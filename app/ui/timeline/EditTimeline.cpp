#include "app/ui/timeline/EditTimeline.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <bit>
#include <cmath>
#include <utility>

#include "app/ui/kit/Theme.h"
#include "app/ui/timeline/TimelineAudioLane.h"
#include "app/ui/timeline/TimelineRulerLane.h"
#include "app/ui/timeline/TimelineVideoLane.h"
#include "app/ui/timeline/TimelineWordsLane.h"
#include "app/ui/timeline/TimelineZoomLane.h"

namespace mirvo::app {

using timeline::Lane;

namespace {

constexpr int kLeastWidth = 240;
constexpr int kPreferredWidth = 800;
constexpr double kLaneFillOpacity = 0.25;

std::size_t bitIndex(TimelineChange change) {
    return std::size_t(std::countr_zero(unsigned(change)));
}

// A rounded rectangle whose 1-px border lies inside `rect`.
void frame(QPainter& painter, const QRectF& rect, double corner, const QColor& fill) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, corner, corner);
    painter.setPen(QPen(theme::cardStroke(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), corner - 0.5, corner - 0.5);
}

}  // namespace

EditTimeline::EditTimeline(TimelineEngine& engine, TimelineModel& model, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_model(model) {
    setAccessibleName(QStringLiteral("Edit timeline"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);  // the lanes' cursors follow the pointer
    TimelineHost& host = *this;
    m_lanes.push_back(std::make_unique<RulerLane>(host));
    m_lanes.push_back(std::make_unique<VideoLane>(host));
    m_lanes.push_back(std::make_unique<ZoomLane>(host));
    m_lanes.push_back(std::make_unique<AudioLane>(host));
    m_lanes.push_back(std::make_unique<WordsLane>(host));
    m_ownVersions.assign(m_lanes.size(), 0);
    m_drawnVersions.assign(m_lanes.size(), std::nullopt);
    m_engine.setListener([this](TimelineChange change) { sourceChanged(change); });
    m_model.setListener([this](TimelineChange change) { sourceChanged(change); });
    updateHeight();
}

EditTimeline::~EditTimeline() {
    m_engine.setListener({});
    m_model.setListener({});
}

QSize EditTimeline::sizeHint() const {
    return {kPreferredWidth, int(timeline::cardHeight(wordsShown()))};
}

QSize EditTimeline::minimumSizeHint() const {
    return {kLeastWidth, int(timeline::cardHeight(wordsShown()))};
}

bool EditTimeline::wordsShown() const {
    return m_lanes[std::size_t(Lane::words)]->shown();
}

QRectF EditTimeline::laneRect(Lane lane) const {
    return timeline::laneRect(lane, width(), wordsShown());
}

double EditTimeline::laneWidth() const {
    return timeline::laneWidth(width());
}

QRect EditTimeline::playheadStrip() const {
    const double duration = m_engine.timelineDuration();
    if (duration <= 0) return {};
    const double x =
        timeline::kCardPadding + timeline::x(m_engine.playheadTimeline(), duration, laneWidth());
    // One pixel of slack each side for antialiasing.
    const int left = int(std::floor(x - kTriangleWidth / 2 - 1));
    const int right = int(std::ceil(x + kTriangleWidth / 2 + 1));
    const int top = int(timeline::kCardPadding);
    return {left, top, right - left, int(std::ceil(timeline::lanesHeight(wordsShown())))};
}

void EditTimeline::updateHeight() {
    setFixedHeight(int(timeline::cardHeight(wordsShown())));
}

std::size_t EditTimeline::indexOf(const TimelineLane& lane) const {
    for (std::size_t i = 0; i < m_lanes.size(); ++i)
        if (m_lanes[i].get() == &lane) return i;
    return 0;
}

std::uint64_t EditTimeline::laneVersion(std::size_t index) const {
    const unsigned changes = unsigned(m_lanes[index]->dependsOn() | TimelineChange::axis);
    std::uint64_t version = m_ownVersions[index];
    for (std::size_t bit = 0; bit < m_changeCounts.size(); ++bit)
        if (changes & (1u << bit)) version += m_changeCounts[bit];
    return version;
}

void EditTimeline::sourceChanged(TimelineChange change) {
    ++m_changeCounts[bitIndex(change)];
    if (change == TimelineChange::playhead) {
        // Only the strips the playhead leaves and enters.
        const QRect strip = playheadStrip();
        if (strip == m_lastPlayheadStrip) return;
        update(m_lastPlayheadStrip);
        update(strip);
        m_lastPlayheadStrip = strip;
        return;
    }
    const bool words = wordsShown();
    updateHeight();
    if (change == TimelineChange::axis || words != m_layerWords) {
        m_lastPlayheadStrip = playheadStrip();
        update();
        return;
    }
    for (std::size_t i = 0; i < m_lanes.size(); ++i)
        if (m_lanes[i]->dependsOn() & change) update(laneRect(timeline::kLanes[i]).toAlignedRect());
}

void EditTimeline::invalidate(const TimelineLane& lane) {
    const std::size_t index = indexOf(lane);
    ++m_ownVersions[index];
    update(laneRect(timeline::kLanes[index]).toAlignedRect());
}

void EditTimeline::repaintLane(const TimelineLane& lane) {
    update(laneRect(timeline::kLanes[indexOf(lane)]).toAlignedRect());
}

void EditTimeline::scrub(double xInLane, double width) {
    m_engine.pause();
    m_engine.seekTimeline(timeline::t(xInLane, width, m_engine.timelineDuration()));
}

void EditTimeline::paintCard(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    frame(painter, QRectF(rect()), timeline::kCardCorner, theme::cardFill());
    for (Lane lane : timeline::kLanes) {
        const QRectF r = laneRect(lane);
        if (!timeline::framed(lane) || r.isEmpty()) continue;
        frame(painter, r, timeline::kLaneCorner, QColor::fromRgbF(0, 0, 0, kLaneFillOpacity));
    }
}

void EditTimeline::paintBareLane(QPainter& painter, Lane lane) const {
    // Inside the card's border the card is one flat fill, so a lane's patch is that fill and the
    // lane's own frame: no second copy of the card is kept to restore it from.
    const QRectF r = laneRect(lane);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(r, theme::cardFill());
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (timeline::framed(lane))
        frame(painter, r, timeline::kLaneCorner, QColor::fromRgbF(0, 0, 0, kLaneFillOpacity));
}

void EditTimeline::refreshLayers(qreal ratio) {
    const bool words = wordsShown();
    if (size() != m_layerSize || ratio != m_layerRatio || words != m_layerWords) {
        m_composite = QPixmap(size() * ratio);
        m_composite.setDevicePixelRatio(ratio);
        m_composite.fill(Qt::transparent);
        QPainter painter(&m_composite);
        paintCard(painter);
        m_layerSize = size();
        m_layerRatio = ratio;
        m_layerWords = words;
        m_drawnVersions.assign(m_lanes.size(), std::nullopt);
    }
    QPainter painter;
    for (std::size_t i = 0; i < m_lanes.size(); ++i) {
        if (!m_lanes[i]->shown()) continue;
        const std::uint64_t version = laneVersion(i);
        if (m_drawnVersions[i] == version) continue;
        if (!painter.isActive()) {
            painter.begin(&m_composite);
            painter.setRenderHint(QPainter::Antialiasing);
        }
        const Lane lane = timeline::kLanes[i];
        // A lane drawn before is first put back to its bare frame; a new card has it already.
        if (m_drawnVersions[i]) paintBareLane(painter, lane);
        painter.save();
        painter.setClipRect(laneRect(lane));
        m_lanes[i]->paintStatic(painter, laneRect(lane));
        painter.restore();
        m_drawnVersions[i] = version;
    }
}

void EditTimeline::paintPlayhead(QPainter& painter) const {
    const double duration = m_engine.timelineDuration();
    if (duration <= 0) return;
    const double x =
        timeline::kCardPadding + timeline::x(m_engine.playheadTimeline(), duration, laneWidth());
    const double top = timeline::kCardPadding;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(
        QRectF(x - kPlayheadWidth / 2, top, kPlayheadWidth, timeline::lanesHeight(wordsShown())));
    const double triangleTop = top + timeline::kRulerHeight - kTriangleHeight;
    const QPointF triangle[] = {{x - kTriangleWidth / 2, triangleTop},
                                {x + kTriangleWidth / 2, triangleTop},
                                {x, triangleTop + kTriangleHeight}};
    painter.drawPolygon(triangle, 3);
}

void EditTimeline::paint(QPainter& painter, const QRect& exposed, qreal ratio) {
    refreshLayers(ratio);
    const QRectF source(QPointF(exposed.topLeft()) * ratio, QSizeF(exposed.size()) * ratio);
    painter.drawPixmap(QRectF(exposed), m_composite, source);
    for (std::size_t i = 0; i < m_lanes.size(); ++i) {
        const QRectF lane = laneRect(timeline::kLanes[i]);
        if (!m_lanes[i]->shown() || !lane.intersects(QRectF(exposed))) continue;
        painter.save();
        painter.setClipRect(lane);
        m_lanes[i]->paintDynamic(painter, lane);
        painter.restore();
    }
    if (playheadStrip().intersects(exposed)) paintPlayhead(painter);
}

void EditTimeline::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Rect by rect: a tick's two strips may lie far apart, and their bounding rectangle would
    // take everything between them along.
    for (const QRect& exposed : event->region()) paint(painter, exposed, devicePixelRatioF());
}

void EditTimeline::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_lastPlayheadStrip = playheadStrip();
}

std::optional<std::size_t> EditTimeline::laneAt(const QPointF& pos) const {
    for (std::size_t i = 0; i < m_lanes.size(); ++i)
        if (m_lanes[i]->shown() && laneRect(timeline::kLanes[i]).contains(pos)) return i;
    return std::nullopt;
}

void EditTimeline::mousePressEvent(QMouseEvent* event) {
    m_pressedLane.reset();
    const auto index = laneAt(event->position());
    if (event->button() == Qt::LeftButton && index &&
        m_lanes[*index]->mousePress(*event, laneRect(timeline::kLanes[*index]))) {
        m_pressedLane = index;
        return;
    }
    QWidget::mousePressEvent(event);
}

void EditTimeline::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressedLane) {
        m_lanes[*m_pressedLane]->mouseMove(*event, laneRect(timeline::kLanes[*m_pressedLane]));
        return;
    }
    const auto index = laneAt(event->position());
    const auto shape =
        index ? m_lanes[*index]->cursor(event->position(), laneRect(timeline::kLanes[*index]))
              : std::nullopt;
    if (shape)
        setCursor(*shape);
    else
        unsetCursor();
}

void EditTimeline::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressedLane || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const std::size_t index = *std::exchange(m_pressedLane, std::nullopt);
    m_lanes[index]->mouseRelease(*event, laneRect(timeline::kLanes[index]));
}

void EditTimeline::mouseDoubleClickEvent(QMouseEvent* event) {
    const auto index = laneAt(event->position());
    if (event->button() == Qt::LeftButton && index &&
        m_lanes[*index]->mouseDoubleClick(*event, laneRect(timeline::kLanes[*index]))) {
        return;
    }
    // Not taken: a press like any other, so a lane's gesture still starts.
    mousePressEvent(event);
}

void EditTimeline::contextMenuEvent(QContextMenuEvent* event) {
    const auto index = laneAt(event->pos());
    if (index && m_lanes[*index]->contextMenu(event->pos(), event->globalPos(),
                                              laneRect(timeline::kLanes[*index]))) {
        return;
    }
    event->ignore();
}

bool EditTimeline::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto index = laneAt(help->pos());
        const QString text =
            index ? m_lanes[*index]->toolTip(help->pos(), laneRect(timeline::kLanes[*index]))
                  : QString();
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace mirvo::app
