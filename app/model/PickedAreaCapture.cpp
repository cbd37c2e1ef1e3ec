#include "app/model/PickedAreaCapture.h"

#include <utility>

#include "app/model/AreaPick.h"

namespace mirvo::app {

PickedAreaCapture::PickedAreaCapture(RecordingPanels& panels, ScreenshotTool& tool, Clock& clock)
    : m_panels(panels), m_tool(tool), m_clock(clock) {}

PickedAreaCapture::~PickedAreaCapture() = default;

void PickedAreaCapture::pickAndRun(std::function<void(std::optional<Screenshot>)> done) {
    const std::weak_ptr<char> alive = m_alive;
    hideAndPickArea(
        m_panels, m_clock, [alive] { return !alive.expired(); },
        [this, alive, done = std::move(done)](std::optional<QRectF> area) mutable {
            if (alive.expired()) return;
            if (!area) {
                done(std::nullopt);
                return;
            }
            m_tool.capture(areaTarget(*area),
                           [alive, done = std::move(done)](ScreenshotOutcome outcome) {
                               if (!alive.expired()) done(std::move(outcome.shot));
                           });
        });
}

}  // namespace mirvo::app
