// Generating a built-in track (a minute of synthesis and its 192 kbit/s AAC file), beside the
// ffmpeg command line encoding the same minute of samples from a float WAV file to AAC at the
// same rate, in the same run. Rounds alternate between the two and each counter is the median
// over the rounds. "x_ffmpeg" = generation time / ffmpeg time; aim 1.5 or less.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/music/MusicLibrary.h"
#include "bench/Measure.h"
#include "core/tests/TempDir.h"
#include "platform/FloatWavWriter.h"

namespace {

using namespace mirvo::app;
namespace fs = std::filesystem;
using mirvo::bench::median;
using mirvo::bench::processorSeconds;
using mirvo::bench::secondsSince;
using Clock = std::chrono::steady_clock;

void writeWav(const fs::path& file, const MusicLibrary::Synthesis& s) {
    std::vector<float> interleaved(2 * s.left.size());
    for (std::size_t f = 0; f < s.left.size(); ++f) {
        interleaved[2 * f] = s.left[f];
        interleaved[2 * f + 1] = s.right[f];
    }
    mirvo::platform::FloatWavWriter wav(file, MusicLibrary::kSampleRate, 2);
    wav.write(interleaved.data(), s.left.size());
    wav.close();
}

struct Round {
    double ours, theirs, oursCpu, theirsCpu;
};

void BM_GenerateAgainstFfmpeg(benchmark::State& state) {
    constexpr int kRounds = 5;
    const mirvo::testing::TempDir dir;
    const MusicLibrary::Track& track = MusicLibrary::all().front();
    writeWav(dir.path() / "track.wav",
             MusicLibrary::synthesize(track, MusicLibrary::kTrackSeconds));
    const std::string reference = "cd '" + dir.path().string() +
                                  "' && /usr/bin/ffmpeg -nostdin -hide_banner -loglevel error -y "
                                  "-i track.wav -c:a aac -b:a 192k ffmpeg.m4a";

    std::vector<Round> rounds;
    for (auto _ : state) {
        for (int k = 0; k < kRounds; ++k) {
            Round r{};
            double cpu = processorSeconds(RUSAGE_SELF);
            auto start = Clock::now();
            MusicLibrary::generate(track, dir.path() / "ours.m4a", MusicLibrary::kTrackSeconds);
            r.ours = secondsSince(start);
            r.oursCpu = processorSeconds(RUSAGE_SELF) - cpu;

            cpu = processorSeconds(RUSAGE_CHILDREN);
            start = Clock::now();
            if (std::system(reference.c_str()) != 0) {
                state.SkipWithError("the ffmpeg command line failed (scripts/setup installs it)");
                return;
            }
            r.theirs = secondsSince(start);
            r.theirsCpu = processorSeconds(RUSAGE_CHILDREN) - cpu;
            rounds.push_back(r);
        }
    }
    const auto counter = [&](const char* name, auto value) {
        std::vector<double> values;
        for (const Round& r : rounds) values.push_back(value(r));
        state.counters[name] = median(values);
    };
    counter("generate_s", [](const Round& r) { return r.ours; });
    counter("ffmpeg_s", [](const Round& r) { return r.theirs; });
    counter("x_ffmpeg", [](const Round& r) { return r.ours / r.theirs; });
    counter("generate_cpu_s", [](const Round& r) { return r.oursCpu; });
    counter("ffmpeg_cpu_s", [](const Round& r) { return r.theirsCpu; });
    counter("cpu_x_ffmpeg", [](const Round& r) { return r.oursCpu / r.theirsCpu; });
}
BENCHMARK(BM_GenerateAgainstFfmpeg)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The synthesis alone, without the encoder.
void BM_Synthesize(benchmark::State& state) {
    const MusicLibrary::Track& track =
        MusicLibrary::all()[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state)
        benchmark::DoNotOptimize(MusicLibrary::synthesize(track, MusicLibrary::kTrackSeconds));
}
BENCHMARK(BM_Synthesize)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
