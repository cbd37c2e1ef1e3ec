// Recording a fully changing screen for 20 s, beside ffmpeg's x11grab writing the same ProRes 422
// LT master (the same quantiser, fragments of a second) from the same screen in the same run, both
// asked for 60 pictures a second: a 1920x1080 screen on all cores and with both recorders pinned
// to two (taskset -c 0,1), and a 3840x2160 one on all cores. For each: the pictures in the movie,
// the longest gap between two of them, processor seconds per second of screen captured, and the
// wall time the recorder took. The screen is a private X server whose full-screen window paints a
// new busy picture as often as it can, up to 120 times a second, so that every tick of a
// recorder at 60 finds a change (that painter runs on the cores other than the two). Processor
// time is that of the recorder's process alone; the X server's share of the grabs is in neither
// figure.
//
// Ours records as a take does, in the master format it chooses at the start (see
// capture/MasterFormat.h). Where that is not ProRes at 60 a second, ours is also run writing ProRes
// LT at 60 as before, and ffmpeg also writes the chosen codec at the chosen rate, so that each of
// ours has ffmpeg's figures for the same codec beside it.
// Usage: mirvo_capture_x11_bench [seconds, default 20] [settings]
// `settings` picks some of "1080p", "1080p-2", "4k" and "4k-2" (the -2 ones on two cores), comma
// separated; by default the first three.
// MIRVO_BENCH_CORES=6,7 pins the two-core runs to those cores instead of 0 and 1 (on a machine
// whose first cores are busy with other work).
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BusyPicture.h"
#include "capture/CaptureSession.h"
#include "capture/X11CaptureDevices.h"
#include "platform/media/VideoEncoder.h"
#include "platform/tests/TestDesktop.h"

namespace {

namespace fs = std::filesystem;

// Cycles through busy pictures at up to 120 Hz, the whole screen changing every frame.
class BusyScreen : public QRasterWindow {
  public:
    BusyScreen() {
        for (int i = 0; i < 16; ++i) m_pictures.push_back(mirvo::bench::busyPicture(i));
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            ++m_index;
            update();
        });
        m_timer.start(1000 / 120);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        // A screen larger than a picture is tiled with different ones, so all of it changes.
        QPainter painter(this);
        std::size_t n = m_index;
        for (int y = 0; y < height(); y += mirvo::bench::kBusyHeight)
            for (int x = 0; x < width(); x += mirvo::bench::kBusyWidth)
                painter.drawImage(x, y, m_pictures[n++ % m_pictures.size()]);
    }

  private:
    std::vector<QImage> m_pictures;
    QTimer m_timer;
    std::size_t m_index = 0;
};

int busyScreen(int argc, char** argv, int width, int height) {
    QGuiApplication app(argc, argv);
    BusyScreen window;
    window.setFlags(Qt::FramelessWindowHint);
    window.setGeometry(0, 0, width, height);
    window.show();
    return app.exec();
}

// Runs a shell command as a child and returns its processor seconds (user + system).
double runTimed(const std::string& command, int* status, double* wall) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int st = 0;
    rusage use{};
    wait4(pid, &st, 0, &use);
    *wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// What a recorder left: its movie's pictures and their times, its processor seconds and its wall
// time.
struct Run {
    long long pictures = 0;
    double longestGap = 0;  // seconds between two pictures of the movie
    double span = 0;        // seconds from the first picture to the last
    double cpu = 0;
    double wall = 0;
    std::string codec;  // as ffprobe names it
    bool ok = false;
};

// Reads the picture times of a movie with ffprobe.
void probe(const fs::path& movie, Run& run) {
    const std::string command =
        "ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 '" +
        movie.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return;
    std::vector<double> times;
    double t = 0;
    while (std::fscanf(pipe, "%lf", &t) == 1) times.push_back(t);
    pclose(pipe);
    if (FILE* codec = popen(("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name "
                             "-of csv=p=0 '" +
                             movie.string() + "'")
                                .c_str(),
                            "r")) {
        char name[64] = {};
        if (std::fscanf(codec, "%63s", name) == 1) run.codec = name;
        pclose(codec);
    }
    std::sort(times.begin(), times.end());
    run.pictures = static_cast<long long>(times.size());
    for (std::size_t i = 1; i < times.size(); ++i)
        run.longestGap = std::max(run.longestGap, times[i] - times[i - 1]);
    if (times.size() > 1) run.span = times.back() - times.front();
}

double cpuPerSecond(const Run& r) {
    return r.span > 0 ? r.cpu / r.span : 0.0;
}

void print(const std::string& who, const Run& r) {
    std::printf(
        "  %-15s %-6s %5lld pictures, %5.1f a second, longest gap %5.0f ms, %5.2f CPU s per "
        "captured s, %4.1f s wall%s\n",
        who.c_str(), r.codec.c_str(), r.pictures, r.span > 0 ? (r.pictures - 1) / r.span : 0.0,
        r.longestGap * 1000, cpuPerSecond(r), r.wall, r.ok ? "" : "  (the run failed)");
}

void printRatio(const char* what, const Run& ours, const Run& theirs) {
    if (cpuPerSecond(ours) > 0 && cpuPerSecond(theirs) > 0)
        std::printf("  CPU per captured second, %s: x%.2f of ffmpeg's\n", what,
                    cpuPerSecond(ours) / cpuPerSecond(theirs));
}

struct Setting {
    const char* name;
    int width, height;
    bool twoCores;
};

constexpr Setting kSettings[] = {{"1080p", 1920, 1080, false},
                                 {"1080p-2", 1920, 1080, true},
                                 {"4k", 3840, 2160, false},
                                 {"4k-2", 3840, 2160, true}};

// The settings named in `list` (comma separated), in the table's order; by default all but 4k-2.
std::vector<Setting> chosenSettings(const char* list) {
    std::string wanted = ",";
    wanted += list ? list : "1080p,1080p-2,4k";
    wanted += ',';
    std::vector<Setting> chosen;
    for (const Setting& setting : kSettings) {
        std::string name = ",";
        name += setting.name;
        name += ',';
        if (wanted.find(name) != std::string::npos) chosen.push_back(setting);
    }
    return chosen;
}

}  // namespace

// Which master the recorder writes: "chosen" as a take chooses it, "prores" ProRes LT or "h264"
// the lighter master at the take's rate.
int recordMode(double seconds, double fps, const fs::path& folder, const std::string& master);

int main(int argc, char** argv) {
    if (argc > 3 && std::string(argv[1]) == "--busy-screen")
        return busyScreen(argc, argv, std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc > 5 && std::string(argv[1]) == "--record")
        return recordMode(std::atof(argv[2]), std::atof(argv[3]), argv[4], argv[5]);

    const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
    const std::vector<Setting> settings = chosenSettings(argc > 2 ? argv[2] : nullptr);
    const double fps = 60;
    const std::string self = fs::canonical("/proc/self/exe").string();
    const unsigned cores = std::thread::hardware_concurrency();
    // The two cores of the two-core runs, and the others for the painter.
    const char* chosenPair = std::getenv("MIRVO_BENCH_CORES");
    unsigned pair[2] = {0, 1};
    if (chosenPair) std::sscanf(chosenPair, "%u,%u", &pair[0], &pair[1]);
    std::string others;
    for (unsigned c = 0; c < cores; ++c)
        if (c != pair[0] && c != pair[1]) others += (others.empty() ? "" : ",") + std::to_string(c);
    const std::string pairText = std::to_string(pair[0]) + "," + std::to_string(pair[1]);
    double load[1] = {0};
    getloadavg(load, 1);
    std::printf(
        "%.0f s of a fully changing screen at %.0f pictures a second, %u cores, load %.1f; a "
        "shared machine's figures are noisy\n",
        seconds, fps, cores, load[0]);
    for (const Setting& setting : settings) {
        mirvo::testing::TestDesktop desktop(
            {.width = setting.width, .height = setting.height, .windowManager = false});
        if (!desktop.ok()) {
            std::printf("cannot run: %s\n", desktop.whyNot().c_str());
            return 1;
        }
        const std::string size =
            std::to_string(setting.width) + "x" + std::to_string(setting.height);
        desktop.spawn({"taskset", "-c", others, self, "--busy-screen",
                       std::to_string(setting.width), std::to_string(setting.height)});
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const fs::path dir = desktop.folder() / "bench";
        fs::create_directories(dir);
        const std::string pin = setting.twoCores ? "taskset -c " + pairText + " " : "";
        std::printf("%s on %s:\n", size.c_str(),
                    setting.twoCores ? ("cores " + pairText).c_str() : "all cores");

        // Ours: the recorder in a child process of its own, so that its processor time is its own.
        const auto ours = [&](const std::string& master, double* chosenRate) {
            Run run;
            const fs::path folder = dir / master;
            fs::remove_all(folder);
            int status = 0;
            run.cpu = runTimed(pin + "'" + self + "' --record " + std::to_string(seconds) + " " +
                                   std::to_string(fps) + " '" + folder.string() + "' " + master,
                               &status, &run.wall);
            run.ok = status == 0;
            probe(folder / "screen.mov", run);
            std::ifstream told(folder / "counts.txt");
            long long frames = 0, dropped = 0;
            double gap = 0, rate = 0, chosen = 0;
            if (told >> frames >> dropped >> gap >> rate >> chosen) {
                std::printf(
                    "  (the take at %.0f a second told: %lld kept, %lld dropped, longest gap %.0f "
                    "ms, %.1f a second where it dropped)\n",
                    chosen, frames, dropped, gap * 1000, rate);
                *chosenRate = chosen;
            }
            return run;
        };
        // ffmpeg's x11grab at `rate` pictures a second, writing `codec` (its encoder settings).
        const auto theirs = [&](const std::string& name, double rate, const std::string& codec) {
            Run run;
            const fs::path file = dir / (name + ".mov");
            const std::string command =
                pin + "ffmpeg -nostdin -hide_banner -loglevel error -y -f x11grab -draw_mouse 0 " +
                "-framerate " + std::to_string(rate) + " -video_size " + size + " -i " +
                desktop.display() + " -t " + std::to_string(seconds) + " " + codec +
                " -movflags empty_moov+default_base_moof -frag_duration 1000000 '" + file.string() +
                "'";
            int status = 0;
            run.cpu = runTimed(command, &status, &run.wall);
            run.ok = status == 0;
            probe(file, run);
            return run;
        };
        const std::string prores = "-c:v prores_ks -profile:v lt -qscale:v " +
                                   std::to_string(mirvo::platform::kProResQuantiser) +
                                   " -pix_fmt yuv422p10le";

        double chosenRate = fps, proresRate = fps;
        const Run chosen = ours("chosen", &chosenRate);
        print("ours", chosen);
        const bool plain = chosen.codec == "prores" && chosenRate >= fps;
        Run proresOurs;
        if (!plain) {
            proresOurs = ours("prores", &proresRate);
            print("ours, ProRes 60", proresOurs);
        }
        const Run proresTheirs = theirs("ffmpeg-prores", fps, prores);
        print("ffmpeg, ProRes", proresTheirs);
        if (plain) {
            printRatio("ProRes LT", chosen, proresTheirs);
            continue;
        }
        printRatio("ProRes LT", proresOurs, proresTheirs);
        if (chosen.codec == "prores") {
            // The same codec at a lower rate: ffmpeg grabs at that rate too.
            const Run slower = theirs("ffmpeg-prores-slower", chosenRate, prores);
            print("ffmpeg, ProRes " + std::to_string(static_cast<int>(chosenRate)), slower);
            printRatio("the chosen ProRes LT", chosen, slower);
        } else {
            const mirvo::capture::MasterFormat format{mirvo::capture::MasterFormat::Codec::h264,
                                                      chosenRate};
            const mirvo::platform::VideoEncoderSettings s =
                mirvo::capture::masterEncoderSettings(format, setting.width, setting.height);
            const std::string h264 = std::string("-c:v libx264 -preset ") + s.h264Preset +
                                     " -crf " + std::to_string(s.h264Quality) +
                                     " -g 1 -bf 0 -pix_fmt yuv420p";
            const Run other = theirs("ffmpeg-h264", chosenRate, h264);
            print("ffmpeg, H.264 " + std::to_string(static_cast<int>(chosenRate)), other);
            printRatio("the chosen H.264", chosen, other);
        }
    }
    return 0;
}

// One recording of the display for `seconds` into `folder`; writes "counts.txt" there with the
// frames written and dropped, the longest gap, the rate kept where pictures were dropped and the
// rate the master was chosen for.
int recordMode(double seconds, double fps, const fs::path& folder, const std::string& master) {
    using namespace mirvo::capture;
    try {
        CaptureDevices devices = x11CaptureDevices();
        double chosenRate = fps;
        devices.masterSink = [&](const fs::path& file, int width, int height) {
            std::unique_ptr<MasterSink> sink =
                master == "prores" ? makeMasterMovieSink(file, width, height)
                : master == "h264"
                    ? makeMasterMovieSink(file, width, height, {MasterFormat::Codec::h264, fps})
                    : makeMeasuredMasterSink(file, width, height, fps);
            if (sink->frameRate() > 0) chosenRate = std::min(fps, sink->frameRate());
            return sink;
        };
        CaptureSession session(folder, std::move(devices));
        session.frameRate = fps;
        session.start();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        session.stop();
        const FrameGaps gaps = session.frameGaps();
        std::ofstream(folder / "counts.txt")
            << session.frameCount() << ' ' << session.droppedFrameCount() << ' ' << gaps.longestGap
            << ' ' << gaps.keptRate << ' ' << chosenRate << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "recording failed: %s\n", e.what());
        return 1;
    }
}
