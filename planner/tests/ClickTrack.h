#pragma once
// Synthetic drum tracks with a known tempo and first beat, for tests and benchmarks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <random>
#include <vector>

namespace mirvo::testing {

enum class Drum {
    thump,  // a 60 Hz body with a 2 kHz click on top
    kick,   // the 60 Hz body alone, softly attacked: nearly all of it below 260 Hz
    hat,    // a burst of high-passed noise: nearly nothing below 260 Hz
    bass,   // a 70 Hz note, slowly attacked and held: a bass line, all of it below 260 Hz
};

struct DrumLine {
    Drum drum;
    double firstBeat;  // seconds
    double gain = 1;
};

// `seconds` of mono audio: each drum line struck on every beat of `bpm` from its first beat, over
// a quiet bed of noise and a held chord (scaled by `bed`) that a beat tracker must ignore.
inline std::vector<float> clickTrack(double sampleRate, double bpm, double seconds,
                                     std::initializer_list<DrumLine> lines, double bed = 1,
                                     std::uint32_t seed = 7) {
    const auto n = static_cast<std::size_t>(seconds * sampleRate);
    std::vector<float> out(n);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    constexpr double kTwoPi = 2 * std::numbers::pi;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        out[i] =
            static_cast<float>(bed * (0.004 * noise(random) + 0.03 * std::sin(kTwoPi * 220 * t) +
                                      0.02 * std::sin(kTwoPi * 277.2 * t + 1)));
    }
    const double period = 60 / bpm;
    const auto length = static_cast<std::size_t>(0.15 * sampleRate);
    for (const DrumLine& line : lines) {
        for (int k = 0; line.firstBeat + k * period < seconds; ++k) {
            const double beat = line.firstBeat + k * period;
            const auto start = static_cast<std::size_t>(std::ceil(beat * sampleRate));
            float hp1 = 0, hp2 = 0;  // the hat's noise, differenced twice to take out the lows
            for (std::size_t i = 0; i < length && start + i < n; ++i) {
                const double tau = static_cast<double>(i) / sampleRate;
                double v = 0;
                const double body = std::sin(kTwoPi * 60 * tau) * std::exp(-tau / 0.06);
                switch (line.drum) {
                    case Drum::thump:
                        v = 0.6 * body +
                            0.3 * std::sin(kTwoPi * 2000 * tau) * std::exp(-tau / 0.01);
                        break;
                    case Drum::kick:
                        v = 0.6 * body *
                            (tau < 0.005 ? 0.5 - 0.5 * std::cos(std::numbers::pi * tau / 0.005)
                                         : 1);
                        break;
                    case Drum::bass:
                        v = 0.6 * std::sin(kTwoPi * 70 * tau) * std::min(tau / 0.02, 1.0) *
                            std::exp(-tau / 0.2);
                        break;
                    case Drum::hat: {
                        const float x = noise(random);
                        v = 0.25 * (x - 2 * hp1 + hp2) * std::exp(-tau / 0.015);
                        hp2 = hp1;
                        hp1 = x;
                        break;
                    }
                }
                out[start + i] += static_cast<float>(line.gain * v);
            }
        }
    }
    return out;
}

}  // namespace mirvo::testing
