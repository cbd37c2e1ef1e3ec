// Generating a built-in track (a minute of synthesis and its 192 kbit/s AAC file), beside the
// ffmpeg command line encoding the same minute of samples from a float WAV file to AAC at the
// same rate, in the same run. Rounds alternate between the two and each counter is the median
// over the rounds. "x_ffmpeg" = generation time / ffmpeg time; aim 1.5 or less.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/music/MusicLibrary.h"
#include "bench/Comparison.h"
#include "core/tests/TempDir.h"
#include "platform/FloatWavWriter.h"

namespace {

using namespace mirvo::app;
namespace fs = std::filesystem;
using mirvo::bench::Comparison;
using mirvo::bench::timed;
using mirvo::bench::Timing;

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

void BM_GenerateAgainstFfmpeg(benchmark::State& state) {
    constexpr int kRounds = 5;
    const mirvo::testing::TempDir dir;
    const MusicLibrary::Track& track = MusicLibrary::all().front();
    writeWav(dir.path() / "track.wav",
             MusicLibrary::synthesize(track, MusicLibrary::kTrackSeconds));
    const std::string reference = "cd '" + dir.path().string() +
                                  "' && /usr/bin/ffmpeg -nostdin -hide_banner -loglevel error -y "
                                  "-i track.wav -c:a aac -b:a 192k ffmpeg.m4a";

    Comparison rounds;
    for (auto _ : state) {
        for (int k = 0; k < kRounds; ++k) {
            const Timing ours = timed(RUSAGE_SELF, [&] {
                MusicLibrary::generate(track, dir.path() / "ours.m4a", MusicLibrary::kTrackSeconds);
            });
            bool ok = false;
            const Timing theirs =
                timed(RUSAGE_CHILDREN, [&] { ok = std::system(reference.c_str()) == 0; });
            if (!ok) {
                state.SkipWithError("the ffmpeg command line failed (scripts/setup installs it)");
                return;
            }
            rounds.add(ours, theirs);
        }
    }
    rounds.report(state, "generate", "ffmpeg");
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
