// Beat detection at 44.1 kHz, as a multiple of real time: the analysis of three minutes of samples
// in memory, and the whole job from a stereo WAV file (decode, mix to mono, analyse). Then the
// whole job on 100 s of stereo AAC beside the ffmpeg command line decoding the same file to float
// samples, in alternating rounds of one run: "x_ffmpeg_cpu" is the median processor time of the
// analysis over that of ffmpeg (its process and the shell that starts it), "x_ffmpeg_wall" the
// same for elapsed time, and "x_decode_cpu" the analysis over our own mono decode of the file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/Measure.h"
#include "core/tests/TempDir.h"
#include "planner/BeatDetector.h"
#include "planner/tests/ClickTrack.h"
#include "platform/media/DecodedAudio.h"
#include "platform/tests/WavWriter.h"

namespace {

using namespace mirvo;

using mirvo::bench::median;
using mirvo::bench::processorSeconds;

constexpr double kRate = 44100;
constexpr double kSeconds = 180;
constexpr double kBpm = 124;

std::vector<float> music(double seconds) {
    return testing::clickTrack(
        kRate, kBpm, seconds,
        {{testing::Drum::thump, 0.1}, {testing::Drum::hat, 0.1 + 30 / kBpm, 0.5}});
}

const std::vector<float>& threeMinutes() {
    static const std::vector<float> samples = music(kSeconds);
    return samples;
}

// The same music on both channels, the right one quieter.
std::vector<float> stereo(const std::vector<float>& mono) {
    std::vector<float> out;
    out.reserve(mono.size() * 2);
    for (float x : mono) out.insert(out.end(), {x, 0.5f * x});
    return out;
}

void reportRealTime(benchmark::State& state) {
    state.counters["x_realtime"] = benchmark::Counter(
        kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_AnalyzeSamples(benchmark::State& state) {
    const std::vector<float>& samples = threeMinutes();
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
    testing::writeWav16(file, stereo(threeMinutes()), 2, static_cast<int>(kRate));
    for (auto _ : state) {
        BeatGrid grid = BeatDetector::analyze(file);
        benchmark::DoNotOptimize(grid);
    }
    reportRealTime(state);
}
BENCHMARK(BM_AnalyzeWavFile)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Spent {
    double cpu = 0;   // seconds of processor time, user and system
    double wall = 0;  // seconds
};

// What `job` costs, counting the processes it starts and waits for when `who` is RUSAGE_CHILDREN.
template <class Job>
Spent measure(int who, Job job) {
    const double cpu = processorSeconds(who);
    const auto start = std::chrono::steady_clock::now();
    job();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    return {processorSeconds(who) - cpu, wall.count()};
}

void BM_AnalyzeAacBesideFfmpegDecode(benchmark::State& state) {
    testing::TempDir dir;
    const auto wav = dir.path() / "music.wav";
    const auto aac = dir.path() / "music.m4a";
    testing::writeWav16(wav, stereo(music(100)), 2, static_cast<int>(kRate));
    const std::string ffmpeg = "/usr/bin/ffmpeg -nostdin -hide_banner -loglevel error ";
    if (std::system(
            (ffmpeg + "-y -i '" + wav.string() + "' -c:a aac -b:a 192k '" + aac.string() + "'")
                .c_str()) != 0) {
        state.SkipWithError("ffmpeg could not make the AAC file (scripts/setup installs it)");
        return;
    }
    const std::string decode = ffmpeg + "-i '" + aac.string() + "' -f f32le - > /dev/null";

    std::vector<double> oursCpu, oursWall, theirsCpu, theirsWall, decodeCpu;
    bool failed = false;
    for (auto _ : state) {
        const Spent ours = measure(RUSAGE_SELF, [&] {
            BeatGrid grid = BeatDetector::analyze(aac);
            benchmark::DoNotOptimize(grid);
        });
        state.PauseTiming();
        // The order alternates so that neither side always runs on a warmer cache.
        auto reference = [&] {
            const Spent theirs =
                measure(RUSAGE_CHILDREN, [&] { failed |= std::system(decode.c_str()) != 0; });
            const Spent decoded = measure(RUSAGE_SELF, [&] {
                auto audio = platform::decodeAudioFileMono(aac);
                benchmark::DoNotOptimize(audio);
            });
            theirsCpu.push_back(theirs.cpu);
            theirsWall.push_back(theirs.wall);
            decodeCpu.push_back(decoded.cpu);
        };
        if (oursCpu.size() % 2) reference();
        oursCpu.push_back(ours.cpu);
        oursWall.push_back(ours.wall);
        if (oursCpu.size() % 2) reference();
        state.ResumeTiming();
    }
    if (failed) {
        state.SkipWithError("the ffmpeg command line failed");
        return;
    }
    state.counters["x_ffmpeg_cpu"] = median(oursCpu) / median(theirsCpu);
    state.counters["x_ffmpeg_wall"] = median(oursWall) / median(theirsWall);
    state.counters["x_decode_cpu"] = median(oursCpu) / median(decodeCpu);
    state.counters["analysis_cpu_ms"] = median(oursCpu) * 1e3;
    state.counters["ffmpeg_cpu_ms"] = median(theirsCpu) * 1e3;
    state.counters["decode_cpu_ms"] = median(decodeCpu) * 1e3;
}
BENCHMARK(BM_AnalyzeAacBesideFfmpegDecode)
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
