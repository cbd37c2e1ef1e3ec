#include "app/ui/timeline/TimelineVideoLane.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <utility>

#include "app/ui/kit/Theme.h"
#include "app/ui/timeline/TimelineGeometry.h"

namespace mirvo::app {

namespace {

constexpr double kEmptyStripOpacity = 0.05;
constexpr double kPillPixels = 10;
constexpr double kPillPadX = 8;
constexpr double kPillPadY = 3;
constexpr double kPillGap = 6;      // from the start grabber
constexpr double kPillCentre = 12;  // below the lane's top
constexpr double kChevronHalf = 3.5;

QFont pillFont() {
    return theme::pixelFont(QFont(), kPillPixels, QFont::DemiBold);
}

const QString& resetText() {
    static const QString text = QStringLiteral("Reset trim");
    return text;
}

// A grabber: white, rounded on its outer side, with a chevron pointing outwards.
void paintGrabber(QPainter& painter, const QRectF& rect, bool leading) {
    const double r = VideoLane::kBorderCorner;
    QPainterPath path;
    if (leading) {
        path.moveTo(rect.right(), rect.top());
        path.lineTo(rect.left() + r, rect.top());
        path.quadTo(rect.topLeft(), QPointF(rect.left(), rect.top() + r));
        path.lineTo(rect.left(), rect.bottom() - r);
        path.quadTo(rect.bottomLeft(), QPointF(rect.left() + r, rect.bottom()));
        path.lineTo(rect.right(), rect.bottom());
    } else {
        path.moveTo(rect.left(), rect.top());
        path.lineTo(rect.right() - r, rect.top());
        path.quadTo(rect.topRight(), QPointF(rect.right(), rect.top() + r));
        path.lineTo(rect.right(), rect.bottom() - r);
        path.quadTo(rect.bottomRight(), QPointF(rect.right() - r, rect.bottom()));
        path.lineTo(rect.left(), rect.bottom());
    }
    path.closeSubpath();
    painter.fillPath(path, Qt::white);
    const QPointF c = rect.center();
    const double dx = leading ? kChevronHalf / 2 : -kChevronHalf / 2;
    QPen pen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    const QPointF chevron[] = {{c.x() + dx, c.y() - kChevronHalf},
                               {c.x() - dx, c.y()},
                               {c.x() + dx, c.y() + kChevronHalf}};
    painter.drawPolyline(chevron, 3);
}

}  // namespace

VideoLane::VideoLane(TimelineHost& host) : TimelineLane(host) {}

TimelineChanges VideoLane::dependsOn() const {
    return TimelineChange::thumbnails | TimelineChange::trim;
}

trim::Inputs VideoLane::inputs(double width) const {
    return {model().trimStart(),         model().trimEnd(),        model().duration(),
            engine().timelineDuration(), engine().timelineRemap(), width};
}

QRectF VideoLane::resetPill(const QRectF& lane) const {
    const trim::Inputs in = inputs(lane.width());
    if (!trim::isTrimmed(in)) return {};
    const QFontMetricsF metrics(pillFont());
    const double width = metrics.horizontalAdvance(resetText()) + 2 * kPillPadX;
    const double height = metrics.height() + 2 * kPillPadY;
    const double left = std::max(trim::startX(in) + timeline::kGrab + kPillGap, kPillGap);
    return {lane.left() + left, lane.top() + kPillCentre - height / 2, width, height};
}

void VideoLane::paintStrip(QPainter& painter, const QRectF& lane) {
    const auto& thumbnails = engine().thumbnails();
    if (thumbnails.empty()) {
        painter.fillRect(lane, theme::white(kEmptyStripOpacity));
        return;
    }
    const qreal ratio = painter.device()->devicePixelRatioF();
    const double cell = lane.width() / double(thumbnails.size());
    const QSizeF cellSize(cell, lane.height());
    std::vector<qint64> keys;
    for (const QImage& image : thumbnails) keys.push_back(image.cacheKey());
    if (keys != m_cellKeys || cellSize != m_cellSize || ratio != m_cellRatio) {
        // Each frame scaled to fill its cell, keeping its shape, and cut to the cell: once per
        // new filmstrip or size, so that trimming redraws only blit them.
        m_cells.clear();
        const QSize pixels = (cellSize * ratio).toSize();
        for (const QImage& image : thumbnails) {
            if (image.isNull() || pixels.isEmpty()) {
                m_cells.emplace_back();
                continue;
            }
            // Cut to the cell's shape first: scaling what the cell cuts away would be wasted.
            const double scale = std::max(double(pixels.width()) / image.width(),
                                          double(pixels.height()) / image.height());
            const QSize kept(std::min(image.width(), qRound(pixels.width() / scale)),
                             std::min(image.height(), qRound(pixels.height() / scale)));
            QImage cut =
                image
                    .copy((image.width() - kept.width()) / 2, (image.height() - kept.height()) / 2,
                          kept.width(), kept.height())
                    .scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            cut.setDevicePixelRatio(ratio);
            m_cells.push_back(std::move(cut));
        }
        m_cellKeys = std::move(keys);
        m_cellSize = cellSize;
        m_cellRatio = ratio;
    }
    for (std::size_t i = 0; i < m_cells.size(); ++i)
        if (!m_cells[i].isNull())
            painter.drawImage(
                QRectF(lane.left() + cell * double(i), lane.top(), cell, lane.height()),
                m_cells[i]);
}

void VideoLane::paintStatic(QPainter& painter, const QRectF& lane) {
    paintStrip(painter, lane);
    const trim::Inputs in = inputs(lane.width());
    const double startX = trim::startX(in);
    const double endX = trim::endX(in);
    const QColor shade = QColor::fromRgbF(0, 0, 0, kShadeOpacity);
    painter.fillRect(QRectF(lane.left(), lane.top(), std::max(startX, 0.0), lane.height()), shade);
    painter.fillRect(
        QRectF(lane.left() + endX, lane.top(), std::max(lane.width() - endX, 0.0), lane.height()),
        shade);
    if (in.timelineDuration > 0) {
        const double width = std::max(endX - startX, 2 * timeline::kGrab);
        const QRectF border(lane.left() + startX, lane.top(), width, lane.height());
        painter.setPen(QPen(Qt::white, kBorderWidth));
        painter.setBrush(Qt::NoBrush);
        const double inset = kBorderWidth / 2;
        painter.drawRoundedRect(border.adjusted(inset, inset, -inset, -inset),
                                kBorderCorner - inset, kBorderCorner - inset);
        paintGrabber(painter,
                     QRectF(lane.left() + startX, lane.top(), timeline::kGrab, lane.height()),
                     true);
        paintGrabber(painter,
                     QRectF(lane.left() + endX - timeline::kGrab, lane.top(), timeline::kGrab,
                            lane.height()),
                     false);
    }
    const QRectF pill = resetPill(lane);
    if (!pill.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, kPillOpacity));
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter.setPen(Qt::white);
        painter.setFont(pillFont());
        painter.drawText(pill, Qt::AlignCenter, resetText());
    }
}

void VideoLane::write(const trim::Writes& writes) {
    if (writes.trimStart) model().setTrimStart(*writes.trimStart);
    if (writes.trimEnd) model().setTrimEnd(*writes.trimEnd);
}

bool VideoLane::mousePress(QMouseEvent& event, const QRectF& lane) {
    if (resetPill(lane).contains(event.position())) {
        m_pillPressed = true;
        return true;
    }
    const trim::Inputs in = inputs(lane.width());
    m_pressX = event.position().x() - lane.left();
    m_drag = trim::classify(m_pressX, in);
    if (m_drag->edge == trim::Edge::move) {
        host().scrub(m_pressX, lane.width());
        return true;
    }
    // An edge goes to the pressed point at once, before the pointer moves.
    write(trim::drag(*m_drag, m_pressX, 0, in));
    return true;
}

bool VideoLane::mouseMove(QMouseEvent& event, const QRectF& lane) {
    if (!m_drag) return m_pillPressed;
    const double x = event.position().x() - lane.left();
    write(trim::drag(*m_drag, x, x - m_pressX, inputs(lane.width())));
    return true;
}

bool VideoLane::mouseRelease(QMouseEvent& event, const QRectF& lane) {
    m_drag.reset();
    if (std::exchange(m_pillPressed, false) && resetPill(lane).contains(event.position())) {
        model().setTrimStart(0);
        model().setTrimEnd(model().duration());
    }
    return true;
}

}  // namespace mirvo::app
