// Beat detection on three minutes of music at 44.1 kHz, as a multiple of real time: the analysis
// of samples in memory, and the whole job from a stereo WAV file (decode, mix to mono, analyse).
#include <benchmark/benchmark.h>

#include <vector>

#include "core/tests/TempDir.h"
#include "planner/BeatDetector.h"
#include "planner/tests/ClickTrack.h"
#include "platform/tests/WavWriter.h"

namespace {

using namespace mirvo;

constexpr double kRate = 44100;
constexpr double kSeconds = 180;
constexpr double kBpm = 124;

const std::vector<float>& music() {
    static const std::vector<float> samples = testing::clickTrack(
        kRate, kBpm, kSeconds,
        {{testing::Drum::thump, 0.1}, {testing::Drum::hat, 0.1 + 30 / kBpm, 0.5}});
    return samples;
}

void reportRealTime(benchmark::State& state) {
    state.counters["x_realtime"] = benchmark::Counter(
        kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_AnalyzeSamples(benchmark::State& state) {
    const std::vector<float>& samples = music();
    for (auto _ : state) {
        BeatGrid grid = BeatDetector::analyze(samples, kRate);
        benchmark::DoNotOptimize(grid);
    }
    reportRealTime(state);
}
BENCHMARK(BM_AnalyzeSamples)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnalyzeWavFile(benchmark::State& state) {
    static const testing::TempDir dir;
    const auto file = dir.path() / "music.wav";
    std::vector<float> stereo;
    stereo.reserve(music().size() * 2);
    for (float x : music()) stereo.insert(stereo.end(), {x, 0.5f * x});
    testing::writeWav16(file, stereo, 2, static_cast<int>(kRate));
    for (auto _ : state) {
        BeatGrid grid = BeatDetector::analyze(file);
        benchmark::DoNotOptimize(grid);
    }
    reportRealTime(state);
}
BENCHMARK(BM_AnalyzeWavFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
