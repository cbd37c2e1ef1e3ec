// The master movie writer on 1920x1080 screen pictures, beside the ffmpeg command line encoding
// the same pictures to the same ProRes 422 LT settings, in one run:
//  - throughput: frames a second and processor seconds a frame, on all cores and on two (the
//    process and ffmpeg pinned to CPUs 0 and 1); rounds alternate between the two tools and the
//    ratios are medians of each round's;
//  - real time: the writer fed at 60 fps on all cores and 30 fps on two for a few seconds through
//    its queue, with the dropped frames it counts;
//  - the encoder settings it was chosen from: ffmpeg's prores_ks at its default rate control and
//    prores_aw, on the same pictures.
// Usage: mirvo_capture_bench [frames, default 240]
#include <sched.h>
#include <sys/resource.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BusyPicture.h"
#include "bench/Measure.h"
#include "capture/MasterMovieWriter.h"
#include "platform/media/VideoEncoder.h"

namespace {

namespace fs = std::filesystem;
using mirvo::bench::median;
using mirvo::bench::processorSeconds;
using Clock = std::chrono::steady_clock;
using mirvo::capture::MasterMovieWriter;

constexpr int kWidth = mirvo::bench::kBusyWidth, kHeight = mirvo::bench::kBusyHeight;
constexpr int kPictures = 16;
using mirvo::bench::busyPicture;

// Pins this process (and the children it starts) to the first `cores` CPUs, or to all.
void pin(int cores) {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    for (int c = 0; c < (cores > 0 ? cores : all); ++c) CPU_SET(c, &set);
    sched_setaffinity(0, sizeof set, &set);
}

struct Result {
    double fps = 0, cpuPerFrame = 0;
};

Result encodeOurs(const std::vector<QImage>& pictures, int frames, const fs::path& file) {
    const double cpu0 = processorSeconds(RUSAGE_SELF);
    const auto start = Clock::now();
    {
        auto sink = mirvo::capture::makeMasterMovieSink(file, kWidth, kHeight);
        for (int i = 0; i < frames; ++i) sink->write(pictures[i % kPictures], i / 60.0);
        sink->finish();
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return {frames / wall, (processorSeconds(RUSAGE_SELF) - cpu0) / frames};
}

Result encodeFfmpeg(const fs::path& raw, int frames, const fs::path& file,
                    const std::string& encoder) {
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -stream_loop -1 -f rawvideo "
        "-pix_fmt bgra -s " +
        std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -r 60 -i '" + raw.string() +
        "' -frames:v " + std::to_string(frames) + " " + encoder +
        " -pix_fmt yuv422p10le -movflags empty_moov+default_base_moof -frag_duration 1000000 '" +
        file.string() + "'";
    const double cpu0 = processorSeconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) return {};
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return {frames / wall, (processorSeconds(RUSAGE_CHILDREN) - cpu0) / frames};
}

// Feeds the writer at `fps` for `seconds`, as the grab thread would: a copy of a grab buffer
// every 1/fps.
void realTime(const std::vector<QImage>& pictures, double fps, double seconds, const fs::path& file,
              int cores) {
    pin(cores);
    const double cpu0 = processorSeconds(RUSAGE_SELF);
    const int frames = static_cast<int>(fps * seconds);
    MasterMovieWriter writer(mirvo::capture::makeMasterMovieSink(file, kWidth, kHeight));
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        std::this_thread::sleep_until(
            start + std::chrono::microseconds(static_cast<std::int64_t>(i * 1e6 / fps)));
        const QImage& p = pictures[i % kPictures];
        writer.append(p.constBits(), kWidth, kHeight, static_cast<int>(p.bytesPerLine()), i / fps);
    }
    writer.finish();
    const double cpu = processorSeconds(RUSAGE_SELF) - cpu0;
    std::printf(
        "real time %2.0f fps on %s: %lld frames, %lld dropped (%.2f %%), %.2f CPU s "
        "(%.1f ms a frame)\n",
        fps, cores ? "2 cores" : "all cores", static_cast<long long>(frames),
        static_cast<long long>(writer.droppedFrameCount()),
        100.0 * writer.droppedFrameCount() / frames, cpu, 1e3 * cpu / frames);
    pin(0);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(16, std::atoi(argv[1])) : 240;
    const fs::path dir = fs::temp_directory_path() / "mirvo-capture-bench";
    fs::create_directories(dir);
    std::vector<QImage> pictures;
    {
        std::ofstream raw(dir / "busy.bgra", std::ios::binary);
        for (int i = 0; i < kPictures; ++i) {
            pictures.push_back(busyPicture(i));
            raw.write(reinterpret_cast<const char*>(pictures.back().constBits()),
                      pictures.back().sizeInBytes());
        }
    }
    const std::string ksSettings = "-c:v prores_ks -profile:v lt -qscale:v " +
                                   std::to_string(mirvo::platform::kProResQuantiser);

    std::printf("%d frames of %dx%d a run, prores_ks LT at q %d\n", frames, kWidth, kHeight,
                mirvo::platform::kProResQuantiser);
    for (int cores : {0, 2}) {
        std::vector<double> oursFps, theirsFps, speedRatio, cpuRatio, oursCpu, theirsCpu;
        pin(cores);
        for (int round = 0; round < 3; ++round) {
            const Result ours = encodeOurs(pictures, frames, dir / "ours.mov");
            const Result theirs =
                encodeFfmpeg(dir / "busy.bgra", frames, dir / "ffmpeg.mov", ksSettings);
            if (theirs.fps == 0) {
                std::printf("ffmpeg failed\n");
                return 1;
            }
            oursFps.push_back(ours.fps);
            theirsFps.push_back(theirs.fps);
            oursCpu.push_back(ours.cpuPerFrame);
            theirsCpu.push_back(theirs.cpuPerFrame);
            speedRatio.push_back(ours.fps / theirs.fps);
            cpuRatio.push_back(ours.cpuPerFrame / theirs.cpuPerFrame);
        }
        pin(0);
        std::printf(
            "%-9s ours %6.1f fps %5.1f ms CPU/frame | ffmpeg %6.1f fps %5.1f ms CPU/frame "
            "| speed x%.2f, CPU x%.2f of ffmpeg (%.1f Mbit/s at 60 fps)\n",
            cores ? "2 cores" : "all cores", median(oursFps), 1e3 * median(oursCpu),
            median(theirsFps), 1e3 * median(theirsCpu), median(speedRatio), median(cpuRatio),
            fs::file_size(dir / "ours.mov") * 8.0 / (frames / 60.0) / 1e6);
    }
    realTime(pictures, 60, 5, dir / "rt60.mov", 0);
    realTime(pictures, 30, 5, dir / "rt30.mov", 2);

    // The alternatives, on fewer frames: the default rate control is slow.
    const int few = std::min(frames, 32);
    for (int cores : {0, 2}) {
        pin(cores);
        for (const char* encoder :
             {"-c:v prores_ks -profile:v lt", "-c:v prores_aw -profile:v 1"}) {
            const Result r = encodeFfmpeg(dir / "busy.bgra", few, dir / "alt.mov", encoder);
            std::printf("%-9s ffmpeg %-30s %6.1f fps %6.1f ms CPU/frame\n",
                        cores ? "2 cores" : "all cores", encoder, r.fps, 1e3 * r.cpuPerFrame);
        }
        pin(0);
    }
    // "keep" leaves the raw pictures for trying other ffmpeg settings by hand.
    if (argc > 2 && std::string(argv[2]) == "keep")
        std::printf("pictures kept in %s\n", (dir / "busy.bgra").c_str());
    else
        fs::remove_all(dir);
    return 0;
}
