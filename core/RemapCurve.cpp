#include "RemapCurve.h"

#include <algorithm>
#include <cmath>

#include "Numeric.h"

namespace mirvo {

namespace {

constexpr double kSampleStep = 0.02;
constexpr double kJoinTolerance = 1e-9;

bool playable(const SpeedSegment& s) {
    return std::isfinite(s.sourceStart) && std::isfinite(s.sourceEnd) && std::isfinite(s.speed) &&
           s.speed > 0 && s.sourceEnd >= s.sourceStart &&
           std::isfinite(s.sourceEnd - s.sourceStart);
}

double smoothRate(double join, double k, double u) {
    u = std::clamp(u, 0.0, 1.0);
    return join + (k - join) * u * u * (3 - 2 * u);
}

// Last index whose value is <= t, searched between the first and last element; hi = lo + 1
// unless the list has a single element.
struct Bracket {
    std::size_t lo, hi;
};
Bracket search(const std::vector<double>& a, double t) {
    std::size_t lo = 0;
    std::size_t hi = a.size() - 1;
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (a[mid] <= t)
            lo = mid;
        else
            hi = mid;
    }
    return {lo, hi};
}

// Maps t from the sample list `from` to `to`, clamping outside the samples and interpolating
// linearly between them; where two samples of `from` coincide, the later or earlier sample's value.
// NaN maps to NaN.
double mapThrough(const std::vector<double>& from, const std::vector<double>& to, double t,
                  bool laterOnTie) {
    if (from.empty()) return 0;
    if (t <= from.front()) return to.front();
    if (from.back() <= t) return to.back();
    if (std::isnan(t)) return t;  // no time maps to no time
    const auto [lo, hi] = search(from, t);
    const double span = from[hi] - from[lo];
    if (span < 1e-12) return laterOnTie ? to[hi] : to[lo];
    return to[lo] + (t - from[lo]) / span * (to[hi] - to[lo]);
}

}  // namespace

RemapCurve::RemapCurve(const std::vector<SpeedSegment>& segments, double rampDuration) {
    std::vector<SpeedSegment> sorted;
    sorted.reserve(segments.size());
    std::copy_if(segments.begin(), segments.end(), std::back_inserter(sorted), playable);
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const SpeedSegment& a, const SpeedSegment& b) { return a.sourceStart < b.sourceStart; });
    if (!std::isfinite(rampDuration)) rampDuration = 0;

    // Steps per segment as asked, then scaled down together when the total would exceed the
    // bound, so that no stored plan can make the curve unbounded in memory.
    std::vector<std::int64_t> steps(sorted.size());
    double requested = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const double length = sorted[i].sourceEnd - sorted[i].sourceStart;
        steps[i] = std::max<std::int64_t>(
            2, clampToInt64(length / kSampleStep, 0, static_cast<std::int64_t>(kMaxSamples)));
        requested += static_cast<double>(steps[i]) + 1;
    }
    if (requested > static_cast<double>(kMaxSamples)) {
        const double scale = static_cast<double>(kMaxSamples) / requested;
        for (auto& n : steps)
            n = std::max<std::int64_t>(2, clampToInt64(static_cast<double>(n) * scale, 0, n));
    }

    double c = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const SpeedSegment& seg = sorted[i];
        const double s = seg.sourceStart;
        const double L = seg.sourceEnd - s;
        const double v = seg.speed;
        const bool joinedBefore = i > 0 && std::abs(sorted[i - 1].sourceEnd - s) < kJoinTolerance;
        const bool joinedAfter =
            i + 1 < sorted.size() &&
            std::abs(seg.sourceEnd - sorted[i + 1].sourceStart) < kJoinTolerance;

        const double R = std::min(L / 3, rampDuration * v * 0.5);
        const double inRamp = joinedBefore ? R : 0;
        const double outRamp = joinedAfter ? R : 0;
        const double k = 1 / v;
        const double inJoin = joinedBefore ? (k + 1 / sorted[i - 1].speed) * 0.5 : k;
        const double outJoin = joinedAfter ? (k + 1 / sorted[i + 1].speed) * 0.5 : k;

        auto rateAt = [&](double x) {
            if (outRamp > 0 && x > L - outRamp) return smoothRate(outJoin, k, (L - x) / outRamp);
            if (inRamp > 0 && x < inRamp) return smoothRate(inJoin, k, x / inRamp);
            return k;
        };

        // A joined segment's start sample is the previous segment's last one.
        if (m_src.empty() || !joinedBefore) {
            m_src.push_back(s);
            m_out.push_back(c);
        }
        const std::int64_t n = steps[i];
        double prevX = 0;
        double prevRate = rateAt(0);
        for (std::int64_t j = 1; j <= n; ++j) {
            const double x = L * static_cast<double>(j) / static_cast<double>(n);
            const double q = rateAt(x);
            c += (x - prevX) * (prevRate + q) * 0.5;
            m_src.push_back(s + x);
            m_out.push_back(c);
            prevX = x;
            prevRate = q;
        }
    }
    m_outputDuration = c;
}

double RemapCurve::sourceTime(double t) const {
    // At a cut both samples carry the same output time: the later one starts the next range.
    return mapThrough(m_out, m_src, t, /*laterOnTie=*/true);
}

double RemapCurve::outputTime(double s) const {
    // Inside a cut both samples carry the cut's output time; the earlier one is taken.
    return mapThrough(m_src, m_out, s, /*laterOnTie=*/false);
}

bool RemapCurve::contains(double s) const {
    if (m_src.empty()) return false;
    if (!(s >= m_src.front() && s <= m_src.back())) return false;
    const auto [lo, hi] = search(m_src, s);
    if (m_out[hi] - m_out[lo] >= 1e-12) return true;
    return m_src[hi] - m_src[lo] <= 1e-9;
}

}  // namespace mirvo
