#include "BeatGrid.h"

#include <cmath>

#include "core/Numeric.h"
#include "core/PlanBounds.h"

namespace mirvo {

std::vector<double> BeatGrid::beats() const {
    std::vector<double> out;
    if (!(period > 0) || !(phase < duration)) return out;
    // Bounded by the count of beats that fit, whatever the numbers in the grid.
    const std::int64_t count =
        clampToInt64(std::ceil((duration - phase) / period), 0, std::int64_t{1} << 24);
    for (std::int64_t k = 0; k < count; ++k) {
        const double t = phase + period * static_cast<double>(k);
        if (!(t < duration)) break;
        out.push_back(t);
    }
    return out;
}

double BeatGrid::nearestBeat(double t) const {
    if (!(period > 0)) return t;
    return phase + period * std::round((t - phase) / period);
}

BeatGrid BeatGrid::bounded() const {
    constexpr double kMinPeriod = 60.0 / 400;
    constexpr double kMaxPeriod = 60.0 / 20;
    constexpr double kDay = PlanBounds::kMaxSeconds;
    BeatGrid b = *this;
    if (!(period >= kMinPeriod && period <= kMaxPeriod)) b.period = 0;
    b.phase = clampOr(phase, 0, kDay, 0);
    b.duration = clampOr(duration, 0, kDay, 0);
    return b;
}

void to_json(json::Json& j, const BeatGrid& v) {
    j = {{"bpm", v.bpm}, {"period", v.period}, {"phase", v.phase}, {"duration", v.duration}};
}

void from_json(const json::Node& n, BeatGrid& v) {
    v.bpm = n.get<double>("bpm");
    v.period = n.get<double>("period");
    v.phase = n.get<double>("phase");
    v.duration = n.get<double>("duration");
}

}  // namespace mirvo
