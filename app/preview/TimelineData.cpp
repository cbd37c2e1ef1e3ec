#include "app/preview/TimelineData.h"

#include <algorithm>
#include <cmath>

#include "core/OverrideIndex.h"

namespace mirvo::app::timeline {

namespace {

constexpr double kZoomThreshold = 1.01;  // a moment zoomed less than this draws no bar
constexpr double kZoomLead = 0.35;       // the camera starts moving this long before the moment
constexpr double kZoomLength = 1.6;      // a bar without a hold length
constexpr double kOverrideTolerance = 0.35;
constexpr double kKeyframeMatch = 0.3;
constexpr double kLevelTolerance = 0.01;
constexpr double kMinBarLength = 0.2;
constexpr double kOverlapKeep = 0.15;  // an overlapped bar keeps at least this much
constexpr double kOverlapGap = 0.04;   // and otherwise ends this long before the next one
constexpr double kCutGap = 0.01;

// A playhead that was set to a whole frame's time may read back a hair below it; without the
// slack the next step would land on the frame it came from.
constexpr double kFrameSlack = 1e-6;

// The output time of the key frame that ends the zoom starting at key frame `k`: the first later
// one that zooms out (below k's level, or back to about 1), else the next one, else the end.
double zoomOutTime(const std::vector<CameraKeyframe>& keys, std::size_t k, double duration) {
    const double level = keys[k].zoom;
    for (std::size_t j = k + 1; j < keys.size(); ++j)
        if (keys[j].zoom < level - kLevelTolerance || std::abs(keys[j].zoom - 1) <= kLevelTolerance)
            return keys[j].tOut;
    return k + 1 < keys.size() ? keys[k + 1].tOut : duration;
}

// The first key frame (in time order) less than 0.3 s from `t`. The frames that near lie together
// in the sorted list, whatever the rounding of the distances: a halving finds the first of them.
std::vector<CameraKeyframe>::const_iterator keyframeNear(const std::vector<CameraKeyframe>& keys,
                                                         double t) {
    const auto near = [t](const CameraKeyframe& k) {
        return std::abs(k.tOut - t) < kKeyframeMatch;
    };
    const auto first = std::partition_point(keys.begin(), keys.end(), [&](const CameraKeyframe& k) {
        return k.tOut - t < 0 && !near(k);
    });
    return first != keys.end() && near(*first) ? first : keys.end();
}

}  // namespace

QString stamp(double seconds) {
    if (!std::isfinite(seconds)) return QStringLiteral("0:00");
    // Rounded to the tenth shown first: 59.96 s would otherwise read "0:60.0" instead of
    // "1:00.0". Whole minutes of the whole seconds; + 0.0 turns a minus zero into zero.
    const double shown = std::round(seconds * 10) / 10;
    const double minutes = std::trunc(std::trunc(shown) / 60) + 0.0;
    return QString::asprintf("%.0f:%04.1f", minutes, std::fmod(shown, 60.0) + 0.0);
}

QString scrubHint(double tOut, long long frame) {
    return stamp(tOut) + QStringLiteral(" · frame ") + QString::number(frame);
}

double stepFrameRate(const EditPlan* plan) {
    if (!plan) return 30;
    const double fps = plan->output.fps;
    return fps >= 1 ? fps : 1;  // also catches a rate that is not a number
}

StepTarget stepTarget(double tOut, double duration, double frameRate, int frames) {
    const double f = 1 / frameRate;
    const double current = std::trunc(tOut / f + kFrameSlack);
    const double last = std::max(0.0, std::trunc(duration / f + kFrameSlack));
    const double target = std::clamp(current + frames, 0.0, last);
    return {std::min(std::max(f * target, 0.0), duration), static_cast<long long>(target)};
}

std::vector<LivePreviewEngine::ZoomBar> zoomBars(const EditPlan& plan, const RemapCurve& remap,
                                                 double duration, const Overrides& overrides) {
    std::vector<CameraKeyframe> keys = plan.camera;
    std::stable_sort(
        keys.begin(), keys.end(),
        [](const CameraKeyframe& a, const CameraKeyframe& b) { return a.tOut < b.tOut; });

    const OverrideIndex corrections(overrides);
    std::vector<LivePreviewEngine::ZoomBar> bars;
    if (plan.focusMoments) {
        for (const FocusMoment& m : *plan.focusMoments) {
            if (!(m.zoom > kZoomThreshold)) continue;
            const double e = m.effectiveTime();
            const double lead = remap.outputTime(e) - kZoomLead;
            double start = std::max(lead, 0.0);
            double end = m.hold ? std::min(remap.outputTime(e + *m.hold), duration)
                                : std::min(start + kZoomLength, duration);
            const bool disabled = corrections.zoomDisabled(m.sourceTime, kOverrideTolerance);
            // The camera's own key frames show where the zoom really runs; a disabled zoom has
            // none of its own, so it keeps the span computed from its moment.
            if (!disabled) {
                const auto match = keyframeNear(keys, lead);
                if (match != keys.cend()) {
                    start = match->tOut;
                    if (!m.hold)
                        end = zoomOutTime(keys, static_cast<std::size_t>(match - keys.cbegin()),
                                          duration);
                }
            }
            LivePreviewEngine::ZoomBar bar;
            bar.sourceTime = m.sourceTime;
            bar.effTime = e;
            bar.tOut = start;
            bar.tOutEnd = std::max(end, start + kMinBarLength);
            bar.zoom = m.zoom;
            bar.enabled = !disabled;
            bar.added = m.kind == "added";
            bar.edited = corrections.edit(m.sourceTime, kOverrideTolerance).has_value();
            bars.push_back(bar);
        }
    }
    std::stable_sort(bars.begin(), bars.end(),
                     [](const auto& a, const auto& b) { return a.tOut < b.tOut; });
    for (std::size_t i = 0; i + 1 < bars.size(); ++i)
        if (bars[i + 1].tOut < bars[i].tOutEnd)
            bars[i].tOutEnd = std::max(bars[i].tOut + kOverlapKeep, bars[i + 1].tOut - kOverlapGap);
    return bars;
}

std::vector<double> cuts(const std::vector<SpeedSegment>& segments) {
    std::vector<double> result;
    double at = 0;
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        at += segments[i].outputDuration();
        if (std::abs(segments[i + 1].sourceStart - segments[i].sourceEnd) > kCutGap)
            result.push_back(at);
    }
    return result;
}

std::vector<double> thumbnailTimes(double timelineDuration, const RemapCurve* timelineRemap) {
    std::vector<double> times;
    times.reserve(kThumbnailCount);
    for (int i = 0; i < kThumbnailCount; ++i) {
        const double x = timelineDuration * (i + 0.5) / kThumbnailCount;
        times.push_back(timelineRemap ? timelineRemap->sourceTime(x) : x);
    }
    return times;
}

bool thumbnailsNeedReload(const std::vector<double>& current, const std::vector<double>& next,
                          bool haveThumbnails) {
    if (!haveThumbnails || current.size() != next.size()) return true;
    for (std::size_t i = 0; i < next.size(); ++i)
        if (!(std::abs(next[i] - current[i]) < kThumbnailRefresh)) return true;
    return false;
}

}  // namespace mirvo::app::timeline
