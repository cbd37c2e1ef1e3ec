#pragma once
// Synthetic drum tracks with a known tempo and first beat, for tests and benchmarks.
#include <algorithm>
#include <cmath>
#include <complex>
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
    // The chord's tones turn as phasors, one multiplication a sample instead of a sine: minutes
    // of audio are made for every case.
    std::complex<double> low(std::polar(1.0, 0.0)), high(std::polar(1.0, 1.0));
    const std::complex<double> lowStep = std::polar(1.0, kTwoPi * 220 / sampleRate);
    const std::complex<double> highStep = std::polar(1.0, kTwoPi * 277.2 / sampleRate);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<float>(
            bed * (0.004 * noise(random) + 0.03 * low.imag() + 0.02 * high.imag()));
        low *= lowStep;
        high *= highStep;
    }
    const double period = 60 / bpm;
    const auto length = static_cast<std::size_t>(0.15 * sampleRate);
    // Every strike of a drum but the hat is the same sound.
    auto strike = [&](Drum drum, std::size_t i) {
        const double tau = static_cast<double>(i) / sampleRate;
        const double body = std::sin(kTwoPi * 60 * tau) * std::exp(-tau / 0.06);
        switch (drum) {
            case Drum::thump:
                return 0.6 * body + 0.3 * std::sin(kTwoPi * 2000 * tau) * std::exp(-tau / 0.01);
            case Drum::kick:
                return 0.6 * body *
                       (tau < 0.005 ? 0.5 - 0.5 * std::cos(std::numbers::pi * tau / 0.005) : 1);
            case Drum::bass:
                return 0.6 * std::sin(kTwoPi * 70 * tau) * std::min(tau / 0.02, 1.0) *
                       std::exp(-tau / 0.2);
            case Drum::hat:
                break;
        }
        return 0.0;
    };
    for (const DrumLine& line : lines) {
        std::vector<double> sound(length);
        for (std::size_t i = 0; i < length; ++i) sound[i] = line.gain * strike(line.drum, i);
        for (int k = 0; line.firstBeat + k * period < seconds; ++k) {
            const double beat = line.firstBeat + k * period;
            const auto start = static_cast<std::size_t>(std::ceil(beat * sampleRate));
            float hp1 = 0, hp2 = 0;  // the hat's noise, differenced twice to take out the lows
            for (std::size_t i = 0; i < length && start + i < n; ++i) {
                double v = sound[i];
                if (line.drum == Drum::hat) {
                    const float x = noise(random);
                    const double tau = static_cast<double>(i) / sampleRate;
                    v = line.gain * 0.25 * (x - 2 * hp1 + hp2) * std::exp(-tau / 0.015);
                    hp2 = hp1;
                    hp1 = x;
                }
                out[start + i] += static_cast<float>(v);
            }
        }
    }
    return out;
}

}  // namespace mirvo::testing
