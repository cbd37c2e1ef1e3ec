#include "app/ui/timeline/TimelineRulerLane.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include "app/ui/kit/Theme.h"
#include "app/ui/timeline/TimelineGeometry.h"

namespace mirvo::app {

namespace {

constexpr double kLabelPixels = 9.5;

}  // namespace

RulerLane::RulerLane(TimelineHost& host) : ScrubLane(host) {}

QFont RulerLane::labelFont() {
    return theme::pixelFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), kLabelPixels,
                            QFont::Medium);
}

TimelineChanges RulerLane::dependsOn() const {
    return TimelineChange::axis;
}

void RulerLane::paintStatic(QPainter& painter, const QRectF& lane) {
    const double duration = engine().timelineDuration();
    const double width = lane.width();
    const double step = timeline::rulerStep(width, duration);
    const double bottom = lane.bottom();
    // Crisp one-pixel lines on whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const auto ticks = [&](const std::vector<double>& times, double length, double opacity) {
        painter.setPen(QPen(theme::white(opacity), 1));
        for (double time : times) {
            const double x = lane.left() + timeline::x(time, duration, width);
            painter.drawLine(QPointF(x, bottom), QPointF(x, bottom - length));
        }
    };
    ticks(timeline::majorTicks(duration, step), kMajorTick, kMajorOpacity);
    ticks(timeline::minorTicks(duration, step), kMinorTick, kMinorOpacity);

    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(theme::tertiaryText());
    const double rowTop = bottom - kLabelRow;
    for (const auto& label : timeline::rulerLabels(duration, width, [&](const QString& text) {
             return metrics.horizontalAdvance(text);
         })) {
        painter.drawText(QPointF(lane.left() + label.left, rowTop + metrics.ascent()), label.text);
    }
}

}  // namespace mirvo::app
