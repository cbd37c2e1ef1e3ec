#include "app/model/recording/AreaPick.h"

#include <QGuiApplication>
#include <QScreen>
#include <utility>

namespace mirvo::app {

Clock::TimerId hideAndPickArea(RecordingPanels& panels, Clock& clock,
                               std::function<bool()> stillWanted,
                               std::function<void(std::optional<QRectF>)> done) {
    panels.hideApplication();
    return clock.schedule(kAreaPickerDelay, [&panels, stillWanted = std::move(stillWanted),
                                             done = std::move(done)]() mutable {
        if (stillWanted()) panels.pickArea(std::move(done));
    });
}

QRectF rootArea(const QRectF& area, QPointF primaryOrigin) {
    return area.translated(primaryOrigin);
}

QRectF rootArea(const QRectF& area) {
    // Qt gives a screen's top left in root pixels (only its size is divided by its pixel ratio).
    const QScreen* primary = QGuiApplication::primaryScreen();
    return rootArea(area, primary ? QPointF(primary->geometry().topLeft()) : QPointF());
}

namespace {

capture::CaptureTarget targetOf(const QRectF& root) {
    return capture::CaptureTarget::area(root.x(), root.y(), root.width(), root.height());
}

}  // namespace

capture::CaptureTarget areaTarget(const QRectF& area, QPointF primaryOrigin) {
    return targetOf(rootArea(area, primaryOrigin));
}

capture::CaptureTarget areaTarget(const QRectF& area) {
    return targetOf(rootArea(area));
}

}  // namespace mirvo::app
