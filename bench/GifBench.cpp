// Exporting a 10-second 1920×1080 60 fps H.264 clip as a 960-pixel-wide GIF at 12 fps, beside the
// ffmpeg command line doing the same (frame selection, area scaling, palette generation and
// mapping, endless loop), timed in the same run. The counter "x_ffmpeg" is export time / ffmpeg
// time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/tests/TempDir.h"
#include "render/GIFExporter.h"

namespace {

using Clock = std::chrono::steady_clock;

bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

std::string ffmpeg(const std::filesystem::path& folder, const std::string& arguments) {
    return "cd '" + folder.string() +
           "' && /usr/bin/ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments;
}

void BM_GifExport(benchmark::State& state) {
    mirvo::testing::TempDir dir;
    if (!run(ffmpeg(dir.path(),
                    "-f lavfi -i testsrc2=s=1920x1080:r=60:d=10 -c:v libx264 -preset veryfast "
                    "-b:v 4M -pix_fmt yuv420p clip.mp4"))) {
        state.SkipWithError("ffmpeg could not make the clip (scripts/setup installs it)");
        return;
    }
    const std::string reference =
        ffmpeg(dir.path(),
               "-i clip.mp4 -vf 'fps=12,scale=960:-1:flags=area,split[a][b];[a]palettegen[p];"
               "[b][p]paletteuse' -loop 0 ffmpeg.gif");

    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        mirvo::GIFExporter::exportGif(dir.path() / "clip.mp4", dir.path() / "clip.gif", 12, 960);
        ours += std::chrono::duration<double>(Clock::now() - start).count();

        state.PauseTiming();
        start = Clock::now();
        if (!run(reference)) {
            state.SkipWithError("the ffmpeg command line failed");
            return;
        }
        theirs += std::chrono::duration<double>(Clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["x_ffmpeg"] = ours / theirs;
    state.counters["ffmpeg_s"] = theirs / static_cast<double>(state.iterations());
    state.counters["gif_kB"] =
        static_cast<double>(std::filesystem::file_size(dir.path() / "clip.gif")) / 1e3;
    state.counters["ffmpeg_gif_kB"] =
        static_cast<double>(std::filesystem::file_size(dir.path() / "ffmpeg.gif")) / 1e3;
}
BENCHMARK(BM_GifExport)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
