// Recording a busy 1920x1080 screen for 20 s, beside ffmpeg's x11grab writing the same ProRes 422
// LT master (the same quantiser, fragments of a second) from the same screen in the same run:
// frames written, frames dropped and processor seconds of each, at 60 fps on all cores and at 30
// fps with the recorder pinned to two cores. The screen is a private X server whose full-screen
// window repaints a new busy picture 60 times a second (that painter and the server run on the
// other cores in the two-core case). Usage: mirvo_capture_x11_bench [seconds, default 20]
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>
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
        QPainter(this).drawImage(0, 0, m_pictures[m_index % m_pictures.size()]);
    }

  private:
    std::vector<QImage> m_pictures;
    QTimer m_timer;
    std::size_t m_index = 0;
};

int busyScreen(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    BusyScreen window;
    window.setFlags(Qt::FramelessWindowHint);
    window.setGeometry(0, 0, mirvo::bench::kBusyWidth, mirvo::bench::kBusyHeight);
    window.show();
    return app.exec();
}

struct Run {
    long long frames = 0, dropped = 0;
    double cpu = 0;
    bool ok = false;
};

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

long long countPackets(const fs::path& movie) {
    const std::string command =
        "ffprobe -v error -select_streams v:0 -count_packets -show_entries "
        "stream=nb_read_packets -of csv=p=0 '" +
        movie.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    long long n = 0;
    if (pipe) {
        if (std::fscanf(pipe, "%lld", &n) != 1) n = 0;
        pclose(pipe);
    }
    return n;
}

}  // namespace

int recordMode(double seconds, double fps, const fs::path& folder);

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--busy-screen") return busyScreen(argc, argv);
    if (argc > 4 && std::string(argv[1]) == "--record")
        return recordMode(std::atof(argv[2]), std::atof(argv[3]), argv[4]);

    const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
    mirvo::testing::TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) {
        std::printf("cannot run: %s\n", desktop.whyNot().c_str());
        return 1;
    }
    const std::string self = fs::canonical("/proc/self/exe").string();
    const unsigned cores = std::thread::hardware_concurrency();
    const std::string others = "2-" + std::to_string(cores - 1);
    desktop.spawn({"taskset", "-c", others, self, "--busy-screen"});
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const fs::path dir = desktop.folder() / "bench";
    fs::create_directories(dir);

    std::printf("%.0f s of a busy %dx%d screen on display %s\n", seconds, mirvo::bench::kBusyWidth,
                mirvo::bench::kBusyHeight, desktop.display().c_str());
    for (const auto& [fps, two] : {std::pair{60.0, false}, std::pair{30.0, true}}) {
        const std::string pin = two ? "taskset -c 0,1 " : "";
        const long long expected = static_cast<long long>(fps * seconds);
        // Ours: the recorder in a child process of its own, so that its processor time is its own.
        Run ours;
        {
            fs::remove_all(dir / "ours");
            int status = 0;
            ours.cpu = runTimed(pin + "'" + self + "' --record " + std::to_string(seconds) + " " +
                                    std::to_string(fps) + " '" + (dir / "ours").string() + "'",
                                &status);
            std::ifstream counts(dir / "ours" / "counts.txt");
            ours.ok = status == 0 && (counts >> ours.frames >> ours.dropped);
        }
        Run theirs;
        {
            const fs::path file = dir / "ffmpeg.mov";
            const std::string command =
                pin + "ffmpeg -nostdin -hide_banner -loglevel error -y -f x11grab -draw_mouse 0 " +
                "-framerate " + std::to_string(fps) + " -video_size " +
                std::to_string(mirvo::bench::kBusyWidth) + "x" +
                std::to_string(mirvo::bench::kBusyHeight) + " -i " + desktop.display() + " -t " +
                std::to_string(seconds) + " -c:v prores_ks -profile:v lt -qscale:v " +
                std::to_string(mirvo::platform::kProResQuantiser) +
                " -pix_fmt yuv422p10le -movflags empty_moov+default_base_moof " +
                "-frag_duration 1000000 '" + file.string() + "'";
            int status = 0;
            theirs.cpu = runTimed(command, &status);
            theirs.frames = countPackets(file);
            theirs.dropped = std::max(0LL, expected - theirs.frames);
            theirs.ok = status == 0;
        }
        std::printf(
            "%2.0f fps on %-9s | ours %5lld frames, %4lld dropped (%.2f %%), %6.1f CPU s | "
            "ffmpeg %5lld frames, %4lld short of %lld (%.2f %%), %6.1f CPU s | CPU x%.2f%s\n",
            fps, two ? "2 cores" : "all cores", ours.frames, ours.dropped,
            100.0 * ours.dropped / std::max(1LL, ours.frames + ours.dropped), ours.cpu,
            theirs.frames, theirs.dropped, expected, 100.0 * theirs.dropped / expected, theirs.cpu,
            theirs.cpu > 0 ? ours.cpu / theirs.cpu : 0.0,
            ours.ok && theirs.ok ? "" : "  (a run failed)");
    }
    return 0;
}

// One recording of the display for `seconds` into `folder`; writes "counts.txt" there with the
// frames written and dropped.
int recordMode(double seconds, double fps, const fs::path& folder) {
    using namespace mirvo::capture;
    try {
        CaptureSession session(folder, x11CaptureDevices());
        session.frameRate = fps;
        session.start();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        session.stop();
        std::ofstream(folder / "counts.txt")
            << session.frameCount() << ' ' << session.droppedFrameCount() << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "recording failed: %s\n", e.what());
        return 1;
    }
}
