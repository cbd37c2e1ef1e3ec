#include "app/preview/LivePreviewEngine.h"

#include <algorithm>

#include "app/model/BundleCache.h"
#include "platform/media/FrameGrabber.h"
#include "render/FrameCompositor.h"

namespace mirvo::app {

// The "mirvo.preview" thread: one composition at a time.
class PreviewWorker {};

LivePreviewEngine::LivePreviewEngine(Clock& clock, std::shared_ptr<BundleCache> bundles,
                                     QObject* parent)
    : QObject(parent),
      m_clock(clock),
      m_bundles(bundles ? std::move(bundles) : std::make_shared<BundleCache>()) {}

LivePreviewEngine::~LivePreviewEngine() = default;

void LivePreviewEngine::load(const std::optional<std::filesystem::path>&) {}

void LivePreviewEngine::update(const PreviewInputs&) {}

void LivePreviewEngine::requestFrame() {}

void LivePreviewEngine::setState(State state) {
    if (m_state == state) return;
    m_state = std::move(state);
    emit stateChanged();
}

void LivePreviewEngine::setTOutValue(double t) {
    if (m_tOut == t) return;
    m_tOut = t;
    emit tOutChanged();
}

void LivePreviewEngine::applyPlans(PlanPair plans, const Overrides& overrides) {
    m_plan = std::move(plans.preview);
    m_remap = RemapCurve(m_plan->timeRemap, 0.35);
    if (m_duration != m_remap->outputDuration()) {
        m_duration = m_remap->outputDuration();
        emit durationChanged();
    }
    m_lastOverrides = overrides;
    m_timelinePlan = std::move(plans.timeline);
    m_timelineRemap = RemapCurve(m_timelinePlan->timeRemap, 0.35);
    if (m_timelineDuration != m_timelineRemap->outputDuration()) {
        m_timelineDuration = m_timelineRemap->outputDuration();
        emit timelineDurationChanged();
    }
    rebuildTimeline();
    // The playhead keeps its output time, inside the new plan.
    setTOutValue(std::min(m_tOut, std::max(m_duration - 0.01, 0.0)));
    QSize source(0, 0);
    if (m_meta) source = QSize(static_cast<int>(m_meta->pixelWidth), static_cast<int>(m_meta->pixelHeight));
    m_compositor = std::make_shared<FrameCompositor>(m_plan->output, m_plan->style, source);
    requestFrame();
}

}  // namespace mirvo::app
