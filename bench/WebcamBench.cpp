// Whether the webcam movie keeps up with a camera: 1280x720 H.264 pictures at 30 a second encoded
// through the recorder's own movie sink on two cores, for a 720p camera and a 4:3 one that is
// cropped to fill. Prints, per camera, the median over interleaved rounds of the content's length
// divided by the time taken (above 1: faster than real time) and the processor seconds used per
// second of content.
#include <sched.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Measure.h"
#include "capture/CameraRecorder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPictures = 150;  // 5 s at 30 a second
constexpr int kDistinct = 30;   // pictures made ahead and cycled through
constexpr int kRounds = 3;

// A camera's picture: a lit face-sized blob swaying in front of a shaded wall, with the sensor's
// grain on every pixel, which is what costs an encoder most in a webcam picture.
QImage cameraPicture(int width, int height, int index) {
    QImage image(width, height, QImage::Format_RGB32);
    std::uint32_t seed = 2463534242u + static_cast<std::uint32_t>(index) * 977u;
    const double cx = width * (0.5 + 0.05 * ((index % 10) - 5) / 5.0), cy = height * 0.45;
    const double r = height * 0.3;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            const int grain = static_cast<int>(seed & 15) - 8;
            const double dx = x - cx, dy = y - cy;
            const bool face = dx * dx + dy * dy < r * r;
            int red = face ? 200 : 60 + 80 * y / height, green = face ? 150 : 70 + 60 * x / width,
                blue = face ? 120 : 90;
            red = std::clamp(red + grain, 0, 255);
            green = std::clamp(green + grain, 0, 255);
            blue = std::clamp(blue + grain, 0, 255);
            row[x] = 0xff000000u | std::uint32_t(red) << 16 | std::uint32_t(green) << 8 |
                     std::uint32_t(blue);
        }
    }
    return image;
}

struct Round {
    double realTime;       // content seconds ÷ elapsed seconds
    double cpuPerContent;  // processor seconds ÷ content seconds
};

Round encode(const std::vector<QImage>& pictures, const fs::path& file) {
    const double cpu0 = mirvo::bench::processorSeconds(RUSAGE_SELF);
    const auto t0 = std::chrono::steady_clock::now();
    auto sink = mirvo::capture::makeWebcamMovieSink(file);
    for (int i = 0; i < kPictures; ++i) sink->write(pictures[i % kDistinct], i / 30.0);
    sink->finish();
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = mirvo::bench::processorSeconds(RUSAGE_SELF) - cpu0;
    const double content = kPictures / 30.0;
    return {content / elapsed, cpu / content};
}

}  // namespace

int main() {
    // Two of the cores this process may use: a recording also grabs and encodes the screen.
    cpu_set_t allowed, two;
    CPU_ZERO(&two);
    sched_getaffinity(0, sizeof allowed, &allowed);
    int taken = 0;
    for (int c = 0; c < CPU_SETSIZE && taken < 2; ++c)
        if (CPU_ISSET(c, &allowed)) CPU_SET(c, &two), ++taken;
    sched_setaffinity(0, sizeof two, &two);

    const std::vector<std::pair<std::string, std::pair<int, int>>> cameras = {
        {"1280x720 camera", {1280, 720}}, {"640x480 camera, cropped", {640, 480}}};
    std::map<std::string, std::vector<QImage>> pictures;
    for (const auto& [name, size] : cameras)
        for (int i = 0; i < kDistinct; ++i)
            pictures[name].push_back(cameraPicture(size.first, size.second, i));

    const fs::path file =
        fs::temp_directory_path() / ("mirvo_webcam_bench_" + std::to_string(::getpid()) + ".mov");
    std::map<std::string, std::vector<double>> realTime, cpu;
    for (int round = 0; round < kRounds; ++round)
        for (const auto& [name, size] : cameras) {
            const Round r = encode(pictures[name], file);
            realTime[name].push_back(r.realTime);
            cpu[name].push_back(r.cpuPerContent);
        }
    fs::remove(file);

    std::printf("webcam movie, %d pictures of 1280x720 at 30/s on %d cores, median of %d rounds\n",
                kPictures, taken, kRounds);
    bool keepsUp = true;
    for (const auto& [name, size] : cameras) {
        const double factor = mirvo::bench::median(realTime[name]);
        std::printf("  %-26s %.2fx real time, %.2f processor s per content s\n", name.c_str(),
                    factor, mirvo::bench::median(cpu[name]));
        keepsUp = keepsUp && factor > 1;
    }
    return keepsUp ? EXIT_SUCCESS : EXIT_FAILURE;
}
