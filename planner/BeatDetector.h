#pragma once
// Tempo and beat phase of a music file. Free functions without state, safe on any thread;
// loadMono and analyze(file) block while the whole file is decoded into memory.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "planner/BeatGrid.h"

namespace mirvo::BeatDetector {

struct MonoAudio {
    std::vector<float> samples;
    double sampleRate = 0;
};

// The whole file as one channel (the mean of its channels) at the file's own sample rate.
// Throws platform::MediaError, naming the file, when it cannot be opened, read or decoded, and
// mirvo::Error(10) when the sample buffer cannot be allocated (also past 2^32 - 1 frames).
MonoAudio loadMono(const std::filesystem::path& file);

// The beat grid of mono samples. Never throws: when nothing can be measured (too short, silent,
// no FFT) it is the fallback grid of 120 bpm, period 0.5 s, phase 0 over the input's duration.
BeatGrid analyze(const std::vector<float>& samples, double sampleRate) noexcept;

// loadMono followed by analyze; throws what loadMono throws.
BeatGrid analyze(const std::filesystem::path& file);

// The lags, in analysis frames, that the tempo search tries: 185 down to 60 beats per minute,
// and no longer than frameCount - 1. Empty (last < first) when no lag fits.
struct LagRange {
    std::int64_t first = 0;
    std::int64_t last = -1;
};
LagRange tempoLags(double sampleRate, std::int64_t frameCount) noexcept;

}  // namespace mirvo::BeatDetector
