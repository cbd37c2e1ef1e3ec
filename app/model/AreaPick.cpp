#include "app/model/AreaPick.h"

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

capture::CaptureTarget areaTarget(const QRectF& area) {
    return capture::CaptureTarget::area(area.x(), area.y(), area.width(), area.height());
}

}  // namespace mirvo::app
