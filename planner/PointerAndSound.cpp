// The drawn pointer's path and kind, the clicks that get a ripple, and the sound cues.
#include <algorithm>
#include <cmath>

#include "EditPlanner.h"

namespace mirvo::EditPlanner {

namespace {

constexpr double kSmoothingReach = 0.045;
constexpr double kHandBeforeClick = 0.15;
constexpr double kHandAfterClick = 0.4;
constexpr double kWhooshChange = 0.3;
constexpr double kWhooshGain = 0.7;

// Answers "does any interval contain t" in logarithmic time, for intervals in any arrangement.
class IntervalSet {
public:
    void add(double start, double end) { m_intervals.push_back({start, end}); }
    void finish() {
        std::stable_sort(m_intervals.begin(), m_intervals.end(),
                         [](const Range& a, const Range& b) { return a.start < b.start; });
        m_maxEnd.resize(m_intervals.size());
        double running = -INFINITY;
        for (std::size_t i = 0; i < m_intervals.size(); ++i)
            m_maxEnd[i] = running = std::max(running, m_intervals[i].end);
    }
    bool contains(double t) const {
        // The intervals starting at or before t; one of them reaches t when their furthest end does.
        auto it = std::upper_bound(m_intervals.begin(), m_intervals.end(), t,
                                   [](double v, const Range& r) { return v < r.start; });
        if (it == m_intervals.begin()) return false;
        return m_maxEnd[static_cast<std::size_t>(it - m_intervals.begin()) - 1] >= t;
    }

private:
    std::vector<Range> m_intervals;
    std::vector<double> m_maxEnd;
};

}  // namespace

std::vector<CursorSample> smoothCursor(const std::vector<InputEvent>& events,
                                       const std::vector<Moment>& moments,
                                       const PlanConfig& config) {
    std::vector<const InputEvent*> moves;
    std::vector<double> clickTimes;
    for (const InputEvent& e : events) {
        if (e.kind == EventKind::move) moves.push_back(&e);
        if (e.kind == EventKind::click) clickTimes.push_back(e.t);
    }
    if (moves.empty()) return {};
    std::stable_sort(moves.begin(), moves.end(),
                     [](const InputEvent* a, const InputEvent* b) { return a->t < b->t; });
    std::sort(clickTimes.begin(), clickTimes.end());

    IntervalSet typing;
    for (const Moment& m : moments)
        if (m.kind == Moment::Kind::typing) typing.add(m.start, m.end);
    typing.finish();

    auto nearClick = [&](double t) {
        // Candidates around t, each tested with the exact rule so the window edges count.
        auto it = std::lower_bound(clickTimes.begin(), clickTimes.end(), t - kHandAfterClick - 1e-9);
        for (; it != clickTimes.end() && *it <= t + kHandBeforeClick + 1e-9; ++it)
            if (*it - kHandBeforeClick <= t && t <= *it + kHandAfterClick) return true;
        return false;
    };

    std::vector<CursorSample> samples;
    samples.reserve(moves.size());
    std::size_t lo = 0;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const double t = moves[i]->t;
        while (moves[lo]->t < t - kSmoothingReach) ++lo;
        double sx = 0, sy = 0;
        int count = 0;
        for (std::size_t j = lo; j < moves.size() && moves[j]->t <= t + kSmoothingReach; ++j) {
            sx += moves[j]->pos.x;
            sy += moves[j]->pos.y;
            ++count;
        }
        const char* style = "arrow";
        if (typing.contains(t))
            style = "iBeam";
        else if (config.pointerOnClick && nearClick(t))
            style = "pointingHand";
        samples.push_back({t, {sx / count, sy / count}, style});
    }
    return samples;
}

std::vector<ClickMarker> clickMarkers(const std::vector<InputEvent>& events,
                                      const RemapCurve& remap) {
    std::vector<ClickMarker> markers;
    for (const InputEvent& e : events)
        if (e.kind == EventKind::click && remap.contains(e.t)) markers.push_back({e.t, e.pos});
    return markers;
}

std::vector<SFXCue> soundCues(const std::vector<ClickMarker>& clicks,
                              const std::vector<CameraKeyframe>& keyframes,
                              const RemapCurve& remap, const PlanConfig& config) {
    std::vector<SFXCue> cues;
    if (config.clickSFX)
        for (const ClickMarker& c : clicks) cues.push_back({remap.outputTime(c.t), "click", 1.0});
    if (config.whooshSFX) {
        double previousZoom = 1.0;
        for (const CameraKeyframe& k : keyframes) {
            if (std::abs(k.zoom - previousZoom) >= kWhooshChange)
                cues.push_back({k.tOut, "whoosh", kWhooshGain});
            previousZoom = k.zoom;
        }
    }
    std::stable_sort(cues.begin(), cues.end(),
                     [](const SFXCue& a, const SFXCue& b) { return a.tOut < b.tOut; });
    return cues;
}

}  // namespace mirvo::EditPlanner
