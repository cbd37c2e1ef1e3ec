// Recording a fully changing screen for 20 s, beside ffmpeg's x11grab writing the same ProRes 422
// LT master (the same quantiser, fragments of a second) from the same screen in the same run, both
// asked for 60 pictures a second: a 1920x1080 screen on all cores and with both recorders pinned
// to two (taskset -c 0,1), and a 3840x2160 one on all cores. For each: the pictures in the movie,
// the longest gap between two of them, and processor seconds per second of screen captured. The
// screen is a private X server whose full-screen window paints a new busy picture 60 times a
// second (that painter runs on the cores other than the first two). Processor time is that of the
// recorder's process alone; the X server's share of the grabs is in neither figure.
// Usage: mirvo_capture_x11_bench [seconds, default 20]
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

// Cycles through busy pictures at 60 Hz, the whole screen changing every frame.
class BusyScreen : public QRasterWindow {
  public:
    BusyScreen() {
        for (int i = 0; i < 16; ++i) m_pictures.push_back(mirvo::bench::busyPicture(i));
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            ++m_index;
            update();
        });
        m_timer.start(1000 / 60);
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
double runTimed(const std::string& command, int* status) {
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int st = 0;
    rusage use{};
    wait4(pid, &st, 0, &use);
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// What a recorder left: its movie's pictures and their times, and its processor seconds.
struct Run {
    long long pictures = 0;
    double longestGap = 0;  // seconds between two pictures of the movie
    double span = 0;        // seconds from the first picture to the last
    double cpu = 0;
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
    std::sort(times.begin(), times.end());
    run.pictures = static_cast<long long>(times.size());
    for (std::size_t i = 1; i < times.size(); ++i)
        run.longestGap = std::max(run.longestGap, times[i] - times[i - 1]);
    if (times.size() > 1) run.span = times.back() - times.front();
}

void print(const char* who, const Run& r) {
    std::printf(
        "  %-6s %5lld pictures, %5.1f a second, longest gap %5.0f ms, %5.2f CPU s per "
        "captured s%s\n",
        who, r.pictures, r.span > 0 ? (r.pictures - 1) / r.span : 0.0, r.longestGap * 1000,
        r.span > 0 ? r.cpu / r.span : 0.0, r.ok ? "" : "  (the run failed)");
}

struct Setting {
    int width, height;
    bool twoCores;
};

}  // namespace

int recordMode(double seconds, double fps, const fs::path& folder);

int main(int argc, char** argv) {
    if (argc > 3 && std::string(argv[1]) == "--busy-screen")
        return busyScreen(argc, argv, std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc > 4 && std::string(argv[1]) == "--record")
        return recordMode(std::atof(argv[2]), std::atof(argv[3]), argv[4]);

    const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
    const double fps = 60;
    const std::string self = fs::canonical("/proc/self/exe").string();
    const unsigned cores = std::thread::hardware_concurrency();
    const std::string others = "2-" + std::to_string(cores - 1);
    std::printf(
        "%.0f s of a fully changing screen at %.0f pictures a second, %u cores; a shared "
        "machine's figures are noisy\n",
        seconds, fps, cores);
    for (const Setting& setting :
         {Setting{1920, 1080, false}, Setting{1920, 1080, true}, Setting{3840, 2160, false}}) {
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
        const std::string pin = setting.twoCores ? "taskset -c 0,1 " : "";
        std::printf("%s on %s:\n", size.c_str(), setting.twoCores ? "two cores" : "all cores");

        // Ours: the recorder in a child process of its own, so that its processor time is its own.
        Run ours;
        {
            fs::remove_all(dir / "ours");
            int status = 0;
            ours.cpu = runTimed(pin + "'" + self + "' --record " + std::to_string(seconds) + " " +
                                    std::to_string(fps) + " '" + (dir / "ours").string() + "'",
                                &status);
            ours.ok = status == 0;
            probe(dir / "ours" / "screen.mov", ours);
        }
        Run theirs;
        {
            const fs::path file = dir / "ffmpeg.mov";
            const std::string command =
                pin + "ffmpeg -nostdin -hide_banner -loglevel error -y -f x11grab -draw_mouse 0 " +
                "-framerate " + std::to_string(fps) + " -video_size " + size + " -i " +
                desktop.display() + " -t " + std::to_string(seconds) +
                " -c:v prores_ks -profile:v lt -qscale:v " +
                std::to_string(mirvo::platform::kProResQuantiser) +
                " -pix_fmt yuv422p10le -movflags empty_moov+default_base_moof " +
                "-frag_duration 1000000 '" + file.string() + "'";
            int status = 0;
            theirs.cpu = runTimed(command, &status);
            theirs.ok = status == 0;
            probe(file, theirs);
        }
        print("ours", ours);
        std::ifstream told(dir / "ours" / "counts.txt");
        long long frames = 0, dropped = 0;
        double gap = 0, rate = 0;
        if (told >> frames >> dropped >> gap >> rate)
            std::printf(
                "         (the take told: %lld kept, %lld dropped, longest gap %.0f ms, "
                "%.1f a second where it dropped)\n",
                frames, dropped, gap * 1000, rate);
        print("ffmpeg", theirs);
        if (ours.span > 0 && theirs.span > 0 && theirs.cpu > 0)
            std::printf("  CPU per captured second x%.2f of ffmpeg's\n",
                        (ours.cpu / ours.span) / (theirs.cpu / theirs.span));
    }
    return 0;
}

// One recording of the display for `seconds` into `folder`; writes "counts.txt" there with the
// frames written and dropped, the longest gap and the rate kept where pictures were dropped.
int recordMode(double seconds, double fps, const fs::path& folder) {
    using namespace mirvo::capture;
    try {
        CaptureSession session(folder, x11CaptureDevices());
        session.frameRate = fps;
        session.start();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        session.stop();
        const FrameGaps gaps = session.frameGaps();
        std::ofstream(folder / "counts.txt")
            << session.frameCount() << ' ' << session.droppedFrameCount() << ' ' << gaps.longestGap
            << ' ' << gaps.keptRate << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "recording failed: %s\n", e.what());
        return 1;
    }
}
