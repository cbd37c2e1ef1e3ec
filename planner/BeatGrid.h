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

    // This grid with its numbers within the range of music: a period outside 0.15 to 3 s (400 to
    // 20 beats per minute) is no beat (period 0); phase and duration within 0 and a day (NaN 0).
    // bpm places nothing and is kept.
    BeatGrid bounded() const;
};

void to_json(json::Json& j, const BeatGrid& v);
void from_json(const json::Node& n, BeatGrid& v);

}  // namespace mirvo
