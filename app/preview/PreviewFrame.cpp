#include "app/preview/PreviewFrame.h"

#include <algorithm>
#include <cmath>

#include "render/OfflineExporter.h"

namespace mirvo::app {

namespace {

constexpr double kPulseReach = 0.15;
constexpr double kRippleLength = 0.45;
constexpr double kChapterShown = 2.8;

// The last item of `items` (in list order) whose span covers t.
template <typename Item, typename Text>
std::optional<FrameCompositor::Label> lastCovering(const std::optional<std::vector<Item>>& items,
                                                   double t, Text text) {
    if (!items) return std::nullopt;
    for (auto it = items->rbegin(); it != items->rend(); ++it)
        if (it->tOut <= t && t <= it->tOutEnd) return FrameCompositor::Label{text(*it), 1.0};
    return std::nullopt;
}

}  // namespace

PreviewFrameValues previewFrameValues(const EditPlan& plan, const RemapCurve& remap, double t) {
    PreviewFrameValues v;
    const double s = remap.sourceTime(t);
    v.sourceTime = s;
    FrameCompositor::Overlays& o = v.overlays;
    if (const auto at = OfflineExporter::interpolate(plan.cursor, s)) {
        double pulse = 0;
        for (const ClickMarker& c : plan.clicks)
            pulse = std::max(pulse, std::max(0.0, 1 - std::abs(s - c.t) / kPulseReach));
        o.cursor = FrameCompositor::CursorState{at->first, at->second, pulse, 1.0};
    }
    for (const ClickMarker& c : plan.clicks) {
        const double d = s - c.t;
        if (d >= 0 && d < kRippleLength) o.ripples.push_back({c.pos, d / kRippleLength});
    }
    o.keystroke = lastCovering(plan.keystrokes, t, [](const KeystrokeChip& c) { return c.label; });
    o.caption = lastCovering(plan.captions, t, [](const CaptionChip& c) { return c.text; });
    if (plan.chapters)
        for (auto it = plan.chapters->rbegin(); it != plan.chapters->rend(); ++it)
            if (it->tOut <= t && t <= it->tOut + kChapterShown) {
                o.chapter = FrameCompositor::Label{it->title, 1.0};
                break;
            }
    if (plan.webcam) v.webcamTime = std::max(0.0, s - plan.webcam->offset);
    return v;
}

PreviewCamera::PreviewCamera(std::vector<CameraKeyframe> keyframes, double sourceWidth,
                             double sourceHeight)
    : m_rig(std::move(keyframes), sourceWidth, sourceHeight) {
    Position start;
    start.state = m_rig.step(0, kStep);
    start.cx = m_rig.cx();
    start.cy = m_rig.cy();
    start.zm = m_rig.zm();
    m_checkpoints.push_back(start);
    m_last = start;
}

CameraRig::State PreviewCamera::at(double t) {
    // No step is at or before a time that is not a number.
    if (std::isnan(t)) return m_checkpoints.front().state;
    // The latest checkpoint the simulation up to t passes (lastU rises with the index).
    const auto after = std::upper_bound(m_checkpoints.begin() + 1, m_checkpoints.end(), t,
                                        [](double v, const Position& p) { return v < p.lastU; });
    Position p = *(after - 1);
    if (m_last.index > p.index && m_last.lastU <= t) p = m_last;
    m_rig.restore(p.cx, p.cy, p.zm);
    while (p.nextU <= t) {
        p.state = m_rig.step(p.nextU, kStep);
        p.lastU = p.nextU;
        p.nextU += kStep;
        ++p.index;
        if (p.index % kCheckpointEvery == 0 &&
            p.index / kCheckpointEvery == static_cast<long long>(m_checkpoints.size())) {
            p.cx = m_rig.cx();
            p.cy = m_rig.cy();
            p.zm = m_rig.zm();
            m_checkpoints.push_back(p);
        }
    }
    p.cx = m_rig.cx();
    p.cy = m_rig.cy();
    p.zm = m_rig.zm();
    m_last = p;
    return p.state;
}

CameraRig::State PreviewCamera::simulate(const std::vector<CameraKeyframe>& keyframes,
                                         double sourceWidth, double sourceHeight, double t) {
    CameraRig rig(keyframes, sourceWidth, sourceHeight);
    CameraRig::State state = rig.step(0, kStep);
    for (double u = kStep; u <= t; u += kStep) state = rig.step(u, kStep);
    return state;
}

}  // namespace mirvo::app
