#pragma once
// The beat of one music file: tempo, period, the time of the first beat and the analysed length.
// Kept in memory only; JSON coding exists for tests and tools.
#include <vector>

#include "core/Json.h"

namespace mirvo {

struct BeatGrid {
    double bpm = 120;
    double period = 0.5;  // seconds between beats
    double phase = 0;     // time of the first beat, seconds into the file
    double duration = 0;  // seconds

    bool operator==(const BeatGrid&) const = default;

    // Beat times from phase by steps of period while below duration.
    std::vector<double> beats() const;
    // The beat nearest to t (halves round away from zero); t itself when period <= 0.
    double nearestBeat(double t) const;
};

void to_json(json::Json& j, const BeatGrid& v);
void from_json(const json::Node& n, BeatGrid& v);

}  // namespace mirvo
