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

capture::CaptureTarget areaTarget(const QRectF& area, QPointF primaryOrigin) {
    return capture::CaptureTarget::area(area.x() + primaryOrigin.x(), area.y() + primaryOrigin.y(),
                                        area.width(), area.height());
}

capture::CaptureTarget areaTarget(const QRectF& area) {
    // Qt gives a screen's top left in root pixels (only its size is divided by its pixel ratio).
    const QScreen* primary = QGuiApplication::primaryScreen();
    return areaTarget(area, primary ? QPointF(primary->geometry().topLeft()) : QPointF());
}

}  // namespace mirvo::app
