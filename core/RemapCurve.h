#pragma once
// The one source-to-output time map of an edit: kept ranges play at their speeds, joins between
// neighbouring ranges ease the rate with a smoothstep ramp, and cuts hold output time still.
// Sampled every 0.02 s of source time; both directions interpolate linearly between samples, and
// map NaN to NaN.
// Immutable once built; safe to read from any thread.
#include <cstddef>
#include <vector>

#include "EditPlan.h"

namespace mirvo {

// How long an edit plan's time curve takes to ease from one speed to the next, in seconds. The
// planner (snapping cuts to beats), the exported picture and the soundtrack all build the plan's
// curve with it: one value, so that cuts, picture and sound never drift apart.
inline constexpr double kPlanRampDuration = 0.35;

class RemapCurve {
  public:
    RemapCurve() = default;
    // Segments may come in any order. Segments that cannot be played (a bound that is not finite,
    // a speed that is not a finite positive number, an end before the start) are ignored.
    RemapCurve(const std::vector<SpeedSegment>& segments, double rampDuration);

    double outputDuration() const { return m_outputDuration; }
    double sourceTime(double outputTime) const;
    double outputTime(double sourceTime) const;
    // Whether a source time lies in kept material: not before the first kept range, not after the
    // last, not inside a cut.
    bool contains(double sourceTime) const;

    std::size_t sampleCount() const { return m_src.size(); }
    const std::vector<double>& sourceSamples() const { return m_src; }
    const std::vector<double>& outputSamples() const { return m_out; }

    // Upper bound on samples, whatever a stored plan asks for (about 23 hours at full resolution);
    // longer material is sampled more coarsely.
    static constexpr std::size_t kMaxSamples = std::size_t{1} << 22;

  private:
    std::vector<double> m_src;
    std::vector<double> m_out;
    double m_outputDuration = 0;
};

}  // namespace mirvo
