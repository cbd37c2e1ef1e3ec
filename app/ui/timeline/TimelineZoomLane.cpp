#include "app/ui/timeline/TimelineZoomLane.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/timeline/TimelineGeometry.h"

namespace mirvo::app {

namespace {

constexpr double kBarCorner = 5;
constexpr double kGripWidth = 2;
constexpr double kGripHeight = 10;
constexpr double kGripInset = 4;  // from the bar's right end
constexpr double kSymbolSize = 7;
constexpr double kSymbolGap = 3;
constexpr double kOffOpacity = 0.75;

QRectF inner(const QRectF& lane) {
    return lane.adjusted(0, ZoomLane::kPadding, 0, -ZoomLane::kPadding);
}

qreal ratioOf(const QPainter& painter) {
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

}  // namespace

ZoomLane::ZoomLane(TimelineHost& host)
    : TimelineLane(host),
      m_fill({.height = timeline::kZoomHeight - 2 * kPadding,
              .corner = kBarCorner,
              .fill = std::pair{theme::accentA(), theme::accentB()}}),
      m_border({.height = timeline::kZoomHeight - 2 * kPadding,
                .corner = kBarCorner,
                .border = theme::white(0.18)}),
      m_borderOff({.height = timeline::kZoomHeight - 2 * kPadding,
                   .corner = kBarCorner,
                   .border = theme::white(0.35),
                   .dashed = true}),
      m_grip({.height = kGripHeight,
              .corner = kGripWidth / 2,
              .fill = std::pair{QColor(Qt::white), QColor(Qt::white)}}) {}

ZoomLane::~ZoomLane() = default;

TimelineChanges ZoomLane::dependsOn() const {
    return TimelineChange::zoomBars | TimelineChange::cuts;
}

double ZoomLane::xOf(double t, double width) const {
    return timeline::x(t, engine().timelineDuration(), width);
}

QRectF ZoomLane::drawnRect(const ZoomBar& bar, const QRectF& lane) const {
    double moveOffset = 0, resizeOffset = 0;
    if (m_barPress && m_barPress->kind && m_barPress->bar.sourceTime == bar.sourceTime) {
        (*m_barPress->kind == zoomlane::DragKind::move ? moveOffset : resizeOffset) =
            m_barPress->deltaX;
    }
    const zoomlane::BarRect r = zoomlane::barRect(
        xOf(bar.tOut, lane.width()), xOf(bar.tOutEnd, lane.width()), moveOffset, resizeOffset);
    const QRectF area = inner(lane);
    return {lane.left() + r.left, area.top(), r.width, area.height()};
}

std::optional<ZoomLane::ZoomBar> ZoomLane::barAt(const QPointF& pos, const QRectF& lane) const {
    const auto& bars = engine().zoomBars();
    for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
        const QRectF r = drawnRect(*it, lane);
        // The whole lane's height counts: a bar is easier to hit than to see.
        if (pos.x() >= r.left() && pos.x() < r.right() && lane.contains(pos)) return *it;
    }
    return std::nullopt;
}

void ZoomLane::paintStatic(QPainter& painter, const QRectF& lane) {
    const QRectF area = inner(lane);
    const double width = lane.width();
    // Crisp marks on whole pixels: an antialiased fill of a sliver is rasterised, and handed to
    // worker threads, once per mark.
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (double cut : engine().cuts())
        painter.fillRect(QRectF(lane.left() + xOf(cut, width), area.top(), 1, area.height()),
                         theme::white(0.28));
    painter.setRenderHint(QPainter::Antialiasing, antialiased);

    const auto& bars = engine().zoomBars();
    if (bars.empty()) {
        painter.setFont(theme::pixelFont(QApplication::font(), 10, QFont::Normal));
        painter.setPen(theme::tertiaryText());
        painter.drawText(area.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         zoomlane::emptyHint(engine().timelineDuration()));
        return;
    }
    const qreal ratio = ratioOf(painter);
    std::vector<QRectF> rects;
    rects.reserve(bars.size());
    for (const ZoomBar& bar : bars) rects.push_back(drawnRect(bar, lane));
    // A later bar is drawn over an earlier one it overlaps: each label keeps to the part of its
    // bar before the next left edge.
    std::vector<double> lefts;
    lefts.reserve(rects.size());
    for (const QRectF& rect : rects) lefts.push_back(rect.left());
    std::sort(lefts.begin(), lefts.end());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto next = std::upper_bound(lefts.begin(), lefts.end(), rects[i].left());
        const double freeRight = next == lefts.end() ? rects[i].right() : *next;
        paintBar(painter, bars[i], rects[i], ratio, freeRight);
    }
}

void ZoomLane::paintBar(QPainter& painter, const ZoomBar& bar, const QRectF& rect, qreal ratio,
                        double freeRight) {
    const double whole = bar.enabled ? 1.0 : kOffOpacity;
    if (bar.enabled) {
        painter.setOpacity(whole * (0.45 + 0.45 * zoomlane::levelFraction(bar.zoom)));
        m_fill.draw(painter, rect, ratio);
    }
    painter.setOpacity(whole);
    (bar.enabled ? m_border : m_borderOff).draw(painter, rect, ratio);
    if (rect.width() > zoomlane::kLabelWidth) {
        const QPixmap& text = label(bar, ratio);
        if (const auto at = zoomlane::labelPlace(rect, freeRight, text.deviceIndependentSize()))
            painter.drawPixmap(at->topLeft(), text);
    }
    painter.setOpacity(whole * (bar.enabled ? 0.55 : 0.3));
    m_grip.draw(painter,
                QRectF(rect.right() - kGripInset - kGripWidth, rect.center().y() - kGripHeight / 2,
                       kGripWidth, kGripHeight),
                ratio);
    painter.setOpacity(1);
}

const QPixmap& ZoomLane::label(const ZoomBar& bar, qreal ratio) {
    // A user-added zoom is marked as such, else an edited one as edited.
    const bool marked = bar.added || bar.edited;
    const IconSet::Symbol symbol =
        bar.added ? IconSet::Symbol::plusCircleFill : IconSet::Symbol::pencil;
    const QString text = zoomlane::levelText(bar.zoom);
    const QString key =
        QStringLiteral("%1|%2|%3").arg(marked ? int(symbol) : -1).arg(bar.enabled).arg(text);
    auto found = m_labels.find({key, ratio});
    if (found != m_labels.end()) return found->second;

    const QFont font = theme::pixelFont(QApplication::font(), 9, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const double symbolWidth = marked ? kSymbolSize + kSymbolGap : 0;
    const QSizeF size(symbolWidth + metrics.horizontalAdvance(text),
                      std::max(metrics.height(), kSymbolSize));
    QPixmap pixmap((size * ratio).toSize() + QSize(1, 1));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    const QColor color = bar.enabled ? QColor(Qt::white) : theme::secondaryText();
    QPainter painter(&pixmap);
    if (marked) {
        painter.drawPixmap(
            QPointF(0, (size.height() - kSymbolSize) / 2),
            IconSet::pixmap(symbol, QSize(int(kSymbolSize), int(kSymbolSize)), ratio, color));
    }
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(symbolWidth, 0, size.width() - symbolWidth, size.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.end();
    return m_labels.emplace(std::pair{key, ratio}, std::move(pixmap)).first->second;
}

bool ZoomLane::mousePress(QMouseEvent& event, const QRectF& lane) {
    const QPointF pos = event.position();
    m_barPress.reset();
    m_lanePress.reset();
    if (const auto bar = barAt(pos, lane)) {
        m_barPress = BarPress{*bar, xOf(bar->tOut, lane.width()), xOf(bar->tOutEnd, lane.width()),
                              pos - lane.topLeft()};
    } else {
        m_lanePress = LanePress{pos - lane.topLeft()};
    }
    return true;
}

bool ZoomLane::mouseMove(QMouseEvent& event, const QRectF& lane) {
    const QPointF local = event.position() - lane.topLeft();
    if (m_barPress) {
        const QPointF moved = local - m_barPress->start;
        if (!m_barPress->kind && std::hypot(moved.x(), moved.y()) >= zoomlane::kTapDistance)
            m_barPress->kind =
                zoomlane::dragKind(m_barPress->start.x(), m_barPress->x0, m_barPress->x1);
        if (m_barPress->kind) {
            m_barPress->deltaX = moved.x();
            host().invalidate(*this);
        }
        return true;
    }
    if (m_lanePress) {
        const QPointF moved = local - m_lanePress->start;
        if (std::hypot(moved.x(), moved.y()) >= zoomlane::kScrubDistance)
            m_lanePress->scrubbing = true;
        if (m_lanePress->scrubbing) host().scrub(local.x(), lane.width());
        return true;
    }
    return false;
}

bool ZoomLane::mouseRelease(QMouseEvent& event, const QRectF& lane) {
    m_lanePress.reset();
    if (!m_barPress) return false;
    const BarPress press = *std::exchange(m_barPress, std::nullopt);
    const ZoomBar& bar = press.bar;
    if (!press.kind) {
        toggle(bar.sourceTime);
        return true;
    }
    const double translation = event.position().x() - lane.left() - press.start.x();
    const double duration = engine().timelineDuration();
    const RemapCurve* remap = engine().timelineRemap();
    const auto sourceAt = [&](double x) {
        return timeline::toSource(timeline::t(x, lane.width(), duration), remap);
    };
    if (*press.kind == zoomlane::DragKind::move) {
        const double s0 = timeline::toSource(bar.tOut, remap);
        model().moveZoom(bar.sourceTime,
                         zoomlane::movedSource(s0, sourceAt(press.x0 + translation), bar.effTime));
    } else {
        model().resizeZoom(bar.sourceTime,
                           zoomlane::stretchedHold(sourceAt(press.x1 + translation), bar.effTime));
    }
    host().invalidate(*this);
    return true;
}

bool ZoomLane::mouseDoubleClick(QMouseEvent& event, const QRectF& lane) {
    // On a bar the second click is a click like the first: it adds nothing.
    if (barAt(event.position(), lane)) return false;
    const double t =
        timeline::t(event.position().x() - lane.left(), lane.width(), engine().timelineDuration());
    model().addZoom(timeline::toSource(t, engine().timelineRemap()));
    return true;
}

void ZoomLane::toggle(double id) {
    model().toggleZoom(zoomlane::toggledMoment(model().focusMoments(), id));
}

void ZoomLane::fillBarMenu(QMenu& menu, const ZoomBar& bar) {
    const double id = bar.sourceTime;
    menu.addSection(QStringLiteral("Zoom level"));
    for (const zoomlane::LevelEntry& level : zoomlane::levelEntries(bar.zoom)) {
        QAction* entry = menu.addAction(
            level.title, [this, id, to = level.level] { model().setZoomLevel(id, to); });
        entry->setCheckable(true);
        entry->setChecked(level.checked);
    }
    menu.addAction(zoomlane::switchTitle(bar.enabled), [this, id] { toggle(id); });
    if (bar.edited)
        menu.addAction(QStringLiteral("Reset Edits"), [this, id] { model().resetZoom(id); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Delete Zoom"), [this, id] { model().deleteZoom(id); });
}

void ZoomLane::fillLaneMenu(QMenu& menu) {
    menu.addAction(QStringLiteral("Add Zoom Here"), [this] {
        model().addZoom(timeline::toSource(engine().playheadTimeline(), engine().timelineRemap()));
    });
    if (const auto restore = zoomlane::restoreTitle(model().deletedZooms().size()))
        menu.addAction(*restore, [this] { model().setDeletedZooms({}); });
}

bool ZoomLane::contextMenu(const QPointF& pos, const QPoint& globalPos, const QRectF& lane) {
    auto* menu = new QMenu(&host().widget());
    theme::darkMenu(*menu, host().widget());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (const auto bar = barAt(pos, lane))
        fillBarMenu(*menu, *bar);
    else
        fillLaneMenu(*menu);
    menu->popup(globalPos);
    return true;
}

QString ZoomLane::toolTip(const QPointF& pos, const QRectF& lane) const {
    const auto bar = barAt(pos, lane);
    return bar ? zoomlane::tooltip(bar->zoom, bar->enabled) : QString();
}

std::optional<Qt::CursorShape> ZoomLane::cursor(const QPointF& pos, const QRectF& lane) const {
    if (barAt(pos, lane)) return Qt::OpenHandCursor;
    return std::nullopt;
}

}  // namespace mirvo::app
