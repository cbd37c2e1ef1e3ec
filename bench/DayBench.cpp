// The whole application, made as the executable makes it (WholeApplication), on a private
// headless desktop that the bench starts itself, in one of two modes:
//
//   mirvo_day_bench day [recordings]   a scripted day with a watchdog on the GUI thread (see
//       StallWatch): start-up with a library of `recordings` (300) generated recordings, each
//       selected in turn, every inspector pane opened with the desktop picture as background,
//       every slider dragged, a large music file dropped, a rename, the permission poll running,
//       a window screenshot and an export. Prints the longest stall and the 99th percentile, and
//       the step of the script each of the longest happened in. Aim on two cores: longest under
//       50 ms, 99th percentile under 16 ms. MIRVO_DAY_STACKS=<ms> prints the GUI thread's stack
//       in every stall that long instead (the figures then do not count).
//   mirvo_day_bench memory             the resident memory of the application idle after selecting
//       a 30 s and a 1-hour recording, each in a fresh process. Aim: under 400 MB and under
//       600 MB.
//
// scripts/bench-day runs both on two processors and on all of them. Everything generated lives in
// the desktop's scratch folder and goes with it.
#include <malloc.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QImage>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QSlider>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/library/SessionLibrary.h"
#include "app/preview/LivePreviewEngine.h"
#include "app/ui/main/MainWindow.h"
#include "bench/Measure.h"
#include "bench/StallWatch.h"
#include "bench/WholeApplication.h"
#include "core/FileIO.h"
#include "core/SessionBundle.h"
#include "platform/tests/TestDesktop.h"
#include "platform/tests/TestWindow.h"
#include "render/tests/fixtures/SyntheticBundle.h"

namespace {

using namespace mirvo;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using mirvo::bench::StallWatch;
using mirvo::bench::WholeApplication;

// ---- Files ----------------------------------------------------------------------------------

std::string quoted(const fs::path& path) {
    std::string out = "'";
    for (const char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool runTool(const mirvo::testing::TestDesktop& desktop, const std::string& command) {
    if (desktop.run(command) == 0) return true;
    std::fprintf(stderr, "mirvo_day_bench: failed: %s\n", command.c_str());
    return false;
}

// A home folder with the user's folders inside it; the application finds its library, settings
// and caches there. Answers the library's folder.
fs::path useHome(const fs::path& home) {
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    const fs::path library = app::SessionLibrary::sessionsDir();
    fs::create_directories(library);
    return library;
}

void retitle(const fs::path& bundle, const std::string& title) {
    SessionMeta meta = SessionBundle::readMeta(bundle);
    meta.title = title;
    replaceFile(bundle / "meta.json", SessionBundle::encodeMeta(meta));
}

// A desktop picture the size of a large screen, and a GNOME session that shows it: GSettings then
// reads it from a key file, in this process and in any it starts.
void showDesktopPicture(const fs::path& home) {
    const fs::path picture = home / "Pictures" / "desktop.jpg";
    fs::create_directories(picture.parent_path());
    QImage image(2560, 1440, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 2560, 1440);
        sky.setColorAt(0, QColor(40, 70, 140));
        sky.setColorAt(1, QColor(230, 140, 90));
        painter.fillRect(image.rect(), sky);
        for (int k = 0; k < 40; ++k)
            painter.fillRect((k * 397) % 2400, (k * 211) % 1300, 160, 90,
                             QColor((k * 53) % 255, (k * 97) % 255, (k * 31) % 255, 120));
    }
    image.save(QString::fromStdString(picture.string()), "JPG", 92);
    const fs::path keyfile = home / ".config" / "glib-2.0" / "settings" / "keyfile";
    fs::create_directories(keyfile.parent_path());
    const std::string uri = QUrl::fromLocalFile(QString::fromStdString(picture.string()))
                                .toString(QUrl::FullyEncoded)
                                .toStdString();
    std::ofstream(keyfile) << "[org/gnome/desktop/background]\npicture-uri='" << uri
                           << "'\npicture-uri-dark='" << uri << "'\n";
    ::setenv("GSETTINGS_BACKEND", "keyfile", 1);
    ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
}

// A take as capture writes it: a ProRes master at 30 fps, narration and system audio.
mirvo::testing::BundleSpec takeSpec(int width, int height, double seconds) {
    mirvo::testing::BundleSpec spec;
    spec.width = width;
    spec.height = height;
    spec.duration = seconds;
    spec.narration = true;
    spec.systemAudio = true;
    return spec;
}

// `count` recordings made from one real one: the first `copies` are whole copies (the ones the
// script selects, whose proxies and caches are their own), the others share its media through
// hard links. Each has its own "meta.json" and title.
std::vector<fs::path> fillLibrary(const fs::path& library, const fs::path& original, int count,
                                  int copies) {
    static const char* const kSubjects[] = {"Onboarding",    "Release notes", "Bug report",
                                            "Design review", "Tutorial",      "Demo"};
    std::vector<fs::path> bundles;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Take %03d.mirvo", i + 1);
        const fs::path bundle = library / name;
        fs::create_directories(bundle);
        for (const fs::directory_entry& file : fs::directory_iterator(original)) {
            if (!file.is_regular_file() || file.path().filename() == "meta.json") continue;
            const fs::path to = bundle / file.path().filename();
            if (i < copies)
                fs::copy_file(file.path(), to);
            else
                fs::create_hard_link(file.path(), to);
        }
        fs::copy_file(original / "meta.json", bundle / "meta.json");
        retitle(bundle, std::string(kSubjects[i % 6]) + " " + std::to_string(i + 1));
        bundles.push_back(bundle);
    }
    return bundles;
}

// The desktop the application runs on, with a session bus and a sound server; none (said why)
// when it cannot start.
std::unique_ptr<mirvo::testing::TestDesktop> startDesktop() {
    auto desktop = std::make_unique<mirvo::testing::TestDesktop>(
        mirvo::testing::TestDesktop::Options{.accessibility = true, .pulseAudio = true});
    if (desktop->ok()) return desktop;
    std::fprintf(stderr, "mirvo_day_bench: no desktop: %s\n", desktop->whyNot().c_str());
    return nullptr;
}

// The Qt application on the desktop's X server, named as the executable names it.
std::unique_ptr<QApplication> makeQApplication() {
    static int argc = 1;
    static char name[] = "mirvo_day_bench";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    auto qt = std::make_unique<QApplication>(argc, argv);
    mirvo::bench::nameApplication();
    return qt;
}

// ---- Driving the window ---------------------------------------------------------------------

// Runs the event loop for `ms` milliseconds.
void pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds or `limit` passed; whether it holds.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        pump(20);
    }
    return true;
}

std::vector<QWidget*> shownWindows() {
    std::vector<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() &&
            !(widget->windowType() == Qt::ToolTip || widget->windowType() == Qt::Popup))
            shown.push_back(widget);
    return shown;
}

// The shown button under `root` that a screen reader calls `name`.
QAbstractButton* button(const QWidget& root, const QString& name) {
    for (QAbstractButton* b : root.findChildren<QAbstractButton*>())
        if (b->isVisible() && b->accessibleName() == name) return b;
    return nullptr;
}

// The inspector's tabs, from left to right: the buttons named "… tab".
std::vector<QAbstractButton*> inspectorTabs(const QWidget& window) {
    std::vector<QAbstractButton*> tabs;
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
        if (b->isVisible() && b->accessibleName().endsWith(QStringLiteral(" tab")))
            tabs.push_back(b);
    std::sort(tabs.begin(), tabs.end(), [](QAbstractButton* a, QAbstractButton* b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    return tabs;
}

// The shown sliders of the inspector's pane; the preview's position slider is not a setting.
std::vector<QSlider*> paneSliders(const QWidget& window) {
    std::vector<QSlider*> sliders;
    for (QSlider* s : window.findChildren<QSlider*>())
        if (s->isVisible() && s->isEnabled() && s->accessibleName() != QStringLiteral("Position"))
            sliders.push_back(s);
    return sliders;
}

// A drag of the knob as a hand does it: pressed, moved to the far end and back at 60 steps a
// second, released.
void drag(QSlider* slider) {
    const int from = slider->value();
    const int to =
        from - slider->minimum() > slider->maximum() - from ? slider->minimum() : slider->maximum();
    constexpr int kSteps = 15;
    slider->setSliderDown(true);
    for (int k = 1; k <= 2 * kSteps; ++k) {
        const int along = k <= kSteps ? k : 2 * kSteps - k;
        slider->setSliderPosition(from + (to - from) * along / kSteps);
        pump(16);
    }
    slider->setSliderDown(false);
}

// A file dropped from the file manager onto the first widget under `root` that takes drops.
bool dropFile(const QWidget& root, const fs::path& file) {
    for (QWidget* target : root.findChildren<QWidget*>()) {
        if (!target->isVisible() || !target->acceptDrops()) continue;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        const QPoint centre = target->rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) continue;
        QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return true;
    }
    return false;
}

// ---- The scripted day -----------------------------------------------------------------------

class Script {
  public:
    // Room for every step, so that the watchdog's thread may read a name while steps begin.
    Script() { m_names.reserve(1024); }
    void begin(std::string name) {
        if (m_names.size() == m_names.capacity()) return;
        m_names.push_back(std::move(name));
        m_current = static_cast<int>(m_names.size()) - 1;
    }
    const std::atomic<int>& current() const { return m_current; }
    const std::string& name(int step) const {
        static const std::string kNone = "(before the script)";
        return step < 0 ? kNone : m_names[static_cast<std::size_t>(step)];
    }
    int steps() const { return static_cast<int>(m_names.size()); }

  private:
    std::vector<std::string> m_names;
    std::atomic<int> m_current{-1};
};

void openEveryPane(Script& script, const QWidget& window, const std::string& what) {
    for (QAbstractButton* tab : inspectorTabs(window)) {
        script.begin(what + ": " + tab->accessibleName().toStdString());
        tab->click();
        pump(700);
    }
}

// Shows the inspector tab whose button begins with `title`.
void showTab(const QWidget& window, const QString& title) {
    for (QAbstractButton* tab : inspectorTabs(window))
        if (tab->accessibleName().startsWith(title)) tab->click();
    pump(300);
}

struct DayFiles {
    std::vector<fs::path> selected;  // the recordings the script selects, in turn
    fs::path music;
};

void runDay(Script& script, WholeApplication& application, const DayFiles& files) {
    app::AppModel& model = application.model();
    QWidget& window = application.window();
    script.begin("idle after start-up");
    pump(3000);

    for (std::size_t k = 0; k < files.selected.size(); ++k) {
        script.begin("select recording " + std::to_string(k + 1));
        model.selectSession(files.selected[k]);
        pump(1500);
        if (k == 0) {
            openEveryPane(script, window, "open pane");
            script.begin("choose the desktop picture as background");
            showTab(window, QStringLiteral("Style"));
            if (QAbstractButton* desktop = button(window, QStringLiteral("Your desktop"))) {
                desktop->click();
            } else {
                std::fprintf(stderr, "mirvo_day_bench: no \"Your desktop\" tile; set directly\n");
                app::AppSettings settings = model.settingsStore().settings();
                settings.backgroundID = "desktop";
                model.settingsStore().setSettings(settings);
            }
            pump(1500);
            openEveryPane(script, window, "open pane on the desktop picture");
        } else if (k == 1) {
            for (QAbstractButton* tab : inspectorTabs(window)) {
                tab->click();
                pump(300);
                script.begin("drag sliders: " + tab->accessibleName().toStdString());
                for (QSlider* slider : paneSliders(window)) drag(slider);
                pump(500);
            }
        } else if (k == 2) {
            showTab(window, QStringLiteral("Sound"));
            script.begin("drop a large music file");
            if (!dropFile(window, files.music))
                std::fprintf(stderr, "mirvo_day_bench: nowhere to drop the music\n");
            if (pumpUntil([&] { return model.editSession().musicDuration() > 0; }, 30s))
                std::printf("script: the music installed, %.0f s long\n",
                            model.editSession().musicDuration());
            else
                std::fprintf(stderr, "mirvo_day_bench: the music was not installed\n");
            pump(2000);
        } else {
            const std::vector<QAbstractButton*> tabs = inspectorTabs(window);
            if (!tabs.empty()) {
                script.begin("open pane: " + tabs[k % tabs.size()]->accessibleName().toStdString());
                tabs[k % tabs.size()]->click();
                pump(700);
            }
        }
    }

    script.begin("rename a recording (the library rescanned)");
    if (const std::optional<app::SessionItem> item = model.recordings().selectedItem())
        model.renameSession(*item, QStringLiteral("Renamed during the day"));
    pump(1500);

    script.begin("idle with the permission poll");
    pump(6000);

    {
        // Another application's window to take, opened by the bench.
        script.begin("(bench) another window opens");
        mirvo::testing::TestWindow other({.x = 240,
                                          .y = 160,
                                          .width = 1200,
                                          .height = 760,
                                          .colour = 0x3366aa,
                                          .title = "Notes"});
        pump(800);
        script.begin("window screenshot");
        const std::vector<QWidget*> before = shownWindows();
        model.captureTools().screenshot(capture::CaptureTarget::window(other.id()));
        const auto opened = [&] {
            for (QWidget* w : shownWindows())
                if (std::find(before.begin(), before.end(), w) == before.end()) return w;
            return static_cast<QWidget*>(nullptr);
        };
        if (pumpUntil([&] { return opened() != nullptr; }, 15s))
            std::printf("script: the screenshot editor opened\n");
        else
            std::fprintf(stderr, "mirvo_day_bench: the screenshot editor did not open\n");
        pump(1500);
        script.begin("close the screenshot editor");
        for (QWidget* w : shownWindows())
            if (std::find(before.begin(), before.end(), w) == before.end()) w->close();
        pump(1000);
    }

    script.begin("export");
    app::AppSettings settings = model.settingsStore().settings();
    settings.revealAfterExport = false;  // no file manager on this desktop
    model.settingsStore().setSettings(settings);
    const int exportsBefore = model.exportJobs().renderGeneration();
    if (QAbstractButton* exportButton = button(window, QStringLiteral("Export"))) {
        exportButton->click();
        QAbstractButton* start = nullptr;
        pumpUntil(
            [&] {
                for (QWidget* w : shownWindows())
                    if ((start = button(*w, QStringLiteral("Export video")))) return true;
                return false;
            },
            10s);
        if (start) start->click();
    }
    const auto exported = std::chrono::steady_clock::now();
    if (pumpUntil([&] { return model.exportJobs().renderGeneration() > exportsBefore; }, 300s))
        std::printf("script: the export finished in %.1f s\n",
                    mirvo::bench::secondsSince(exported));
    else
        std::fprintf(stderr, "mirvo_day_bench: the export did not finish\n");
    script.begin("idle after the export");
    pump(3000);
}

void reportStalls(const StallWatch& watch, const Script& script, double seconds) {
    std::vector<double> delays;
    for (const StallWatch::Probe& probe : watch.probes()) delays.push_back(probe.delayMs());
    std::vector<StallWatch::Stall> stalls = watch.stalls();
    const auto longest = std::max_element(
        stalls.begin(), stalls.end(),
        [](const StallWatch::Stall& a, const StallWatch::Stall& b) { return a.ms < b.ms; });
    const double p99 = StallWatch::percentile(delays, 0.99);
    const auto over = [&](double ms) {
        return std::count_if(stalls.begin(), stalls.end(),
                             [ms](const StallWatch::Stall& s) { return s.ms > ms; });
    };
    std::printf("GUI thread over %.0f s of the day, %zu probes (one posted every millisecond):\n",
                seconds, delays.size());
    std::printf("  longest stall  %8.1f ms  (%s)\n", longest == stalls.end() ? 0.0 : longest->ms,
                longest == stalls.end() ? "-" : script.name(longest->step).c_str());
    std::printf("  99th percentile %7.1f ms   median %.2f ms   99.9th %.1f ms\n", p99,
                StallWatch::percentile(delays, 0.5), StallWatch::percentile(delays, 0.999));
    std::printf("  stalls over 16 ms: %td, over 50 ms: %td\n", over(16), over(50));
    std::printf("  aim on two cores: longest under 50 ms, 99th percentile under 16 ms: %s\n",
                longest != stalls.end() && longest->ms < 50 && p99 < 16 ? "met" : "NOT met");

    std::sort(stalls.begin(), stalls.end(),
              [](const StallWatch::Stall& a, const StallWatch::Stall& b) { return a.ms > b.ms; });
    const auto start =
        watch.probes().empty() ? StallWatch::Clock::time_point{} : watch.probes().front().posted;
    std::printf("longest stalls:\n");
    for (std::size_t k = 0; k < std::min<std::size_t>(12, stalls.size()); ++k)
        std::printf("  %8.1f ms  at %6.1f s  %s\n", stalls[k].ms,
                    std::chrono::duration<double>(stalls[k].began - start).count(),
                    script.name(stalls[k].step).c_str());

    // Each step's longest stall, and its share of probes answered late, in the script's order.
    std::map<int, std::pair<double, int>> perStep;  // longest, probes later than 16 ms
    for (const StallWatch::Stall& s : stalls)
        perStep[s.step].first = std::max(perStep[s.step].first, s.ms);
    for (const StallWatch::Probe& probe : watch.probes())
        if (probe.delayMs() > 16) ++perStep[probe.step].second;
    std::printf(
        "steps with a stall over 16 ms (longest, ms of probes answered later than 16 ms):\n");
    for (int step = -1; step < script.steps(); ++step) {
        const auto it = perStep.find(step);
        if (it == perStep.end() || it->second.first <= 16) continue;
        std::printf("  %8.1f ms  %6d  %s\n", it->second.first, it->second.second,
                    script.name(step).c_str());
    }
}

int day(int recordings) {
    const std::unique_ptr<mirvo::testing::TestDesktop> desktopMade = startDesktop();
    if (!desktopMade) return 1;
    mirvo::testing::TestDesktop& desktop = *desktopMade;
    const fs::path home = desktop.folder() / "home";
    const fs::path library = useHome(home);
    showDesktopPicture(home);

    std::printf("Making %d recordings…\n", recordings);
    std::fflush(stdout);
    const fs::path original = desktop.folder() / "original.mirvo";
    mirvo::testing::writeSyntheticBundle(original, takeSpec(1280, 720, 12));
    constexpr int kSelected = 8;
    DayFiles files;
    files.selected = fillLibrary(library, original, recordings, kSelected);
    files.selected.resize(std::min<std::size_t>(kSelected, files.selected.size()));
    // Ten minutes of stereo PCM, some 115 MB, as a long track from a music library is.
    files.music = home / "Music" / "Long mix.wav";
    fs::create_directories(files.music.parent_path());
    if (!runTool(desktop,
                 "ffmpeg -v error -y -f lavfi -i sine=frequency=220:sample_rate=48000 "
                 "-af 'volume=0.3' -ac 2 -t 600 -c:a pcm_s16le " +
                     quoted(files.music)))
        return 1;

    const std::unique_ptr<QApplication> qt = makeQApplication();

    Script script;
    StallWatch watch(script.current());
    const auto made = std::chrono::steady_clock::now();
    auto application = std::make_unique<WholeApplication>();
    pumpUntil(
        [&] {
            const QWindow* handle = application->window().windowHandle();
            return handle && handle->isExposed();
        },
        30s);
    std::printf("start-up: the model and the window made and shown in %.2f s (not watched)\n",
                mirvo::bench::secondsSince(made));
    std::printf("library: %zu recordings listed\n",
                application->model().recordings().items().size());

    const auto start = std::chrono::steady_clock::now();
    // With MIRVO_DAY_STACKS=<ms> set, the GUI thread's stack is printed (through gdb, which stops
    // the process a while: the figures then mean nothing) once in every stall that lasts that long.
    std::function<void(int)> showStack;
    const char* stacksAfter = std::getenv("MIRVO_DAY_STACKS");
    if (stacksAfter)
        showStack = [&script](int step) {
            std::fprintf(stderr, "--- the GUI thread blocked in: %s\n", script.name(step).c_str());
            std::system(("gdb -p " + std::to_string(::getpid()) +
                         " -batch -ex 'thread 1' -ex bt 2>/dev/null | grep '^#' >&2")
                            .c_str());
        };
    watch.start(showStack,
                std::chrono::milliseconds(stacksAfter ? std::max(10, std::atoi(stacksAfter)) : 0));
    runDay(script, *application, files);
    watch.stop();
    const double seconds = mirvo::bench::secondsSince(start);
    reportStalls(watch, script, seconds);

    const auto quitting = std::chrono::steady_clock::now();
    application.reset();
    std::printf("quit: the application taken down in %.2f s\n",
                mirvo::bench::secondsSince(quitting));
    return 0;
}

// ---- Idle memory ----------------------------------------------------------------------------

struct Memory {
    double residentMB = 0, peakMB = 0, anonymousMB = 0, fileMB = 0;
    double heapInUseMB = 0, heapFreeHeldMB = 0, heapMappedMB = 0;
    int threads = 0;
};

double kilobytesField(const std::string& file, const std::string& field) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size()));
    return 0;
}

Memory memoryNow() {
    Memory m;
    m.residentMB = kilobytesField("/proc/self/status", "VmRSS:") / 1024;
    m.peakMB = kilobytesField("/proc/self/status", "VmHWM:") / 1024;
    m.threads = static_cast<int>(kilobytesField("/proc/self/status", "Threads:"));
    m.anonymousMB = kilobytesField("/proc/self/smaps_rollup", "Anonymous:") / 1024;
    m.fileMB = m.residentMB - m.anonymousMB;
    const struct mallinfo2 heap = ::mallinfo2();
    m.heapInUseMB = static_cast<double>(heap.uordblks + heap.hblkhd) / (1 << 20);
    m.heapFreeHeldMB = static_cast<double>(heap.fordblks) / (1 << 20);
    m.heapMappedMB = static_cast<double>(heap.hblkhd) / (1 << 20);
    return m;
}

void printMemory(const char* what, const Memory& m) {
    std::printf("  %-34s resident %7.1f MB (anonymous %6.1f, files %5.1f), peak %7.1f MB\n", what,
                m.residentMB, m.anonymousMB, m.fileMB, m.peakMB);
    std::printf(
        "  %-34s malloc in use %6.1f MB (of it mmapped blocks %6.1f), free but held %6.1f "
        "MB, %d threads\n",
        "", m.heapInUseMB, m.heapMappedMB, m.heapFreeHeldMB, m.threads);
}

// The arenas malloc keeps (one for the main thread, more for threads that allocated while another
// held one), largest first, in MB: where freed memory stays when a pool thread's work is done.
std::vector<double> arenasMB() {
    char* text = nullptr;
    std::size_t length = 0;
    FILE* out = ::open_memstream(&text, &length);
    ::malloc_info(0, out);
    std::fclose(out);
    const std::string xml(text, length);
    std::free(text);
    // Each <heap nr="…"> ends with its own <system type="current" size="…"/>; the totals of the
    // whole process follow the last heap.
    std::vector<double> arenas;
    for (std::size_t heap = xml.find("<heap nr="); heap != std::string::npos;
         heap = xml.find("<heap nr=", heap + 1)) {
        const std::size_t current = xml.find("<system type=\"current\" size=\"", heap);
        if (current == std::string::npos) break;
        arenas.push_back(std::stod(xml.substr(current + 29)) / (1 << 20));
    }
    std::sort(arenas.rbegin(), arenas.rend());
    return arenas;
}

void printArenas() {
    const std::vector<double> arenas = arenasMB();
    std::printf("  %-34s %zu malloc arenas:", "", arenas.size());
    for (std::size_t k = 0; k < std::min<std::size_t>(arenas.size(), 10); ++k)
        std::printf(" %.0f", arenas[k]);
    std::printf(" MB%s\n", arenas.size() > 10 ? " …" : "");
}

// Runs the event loop until the process has used under 5 % of a processor over the last 3 s, or
// `limit` passed; the seconds that took, negative when it never settled. Notes the resident memory
// every two seconds in `timeline`.
double settle(std::chrono::seconds limit, std::string* timeline = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<double> cpu{mirvo::bench::processorSeconds(RUSAGE_SELF)};
    for (;;) {
        pump(500);
        cpu.push_back(mirvo::bench::processorSeconds(RUSAGE_SELF));
        const double elapsed = mirvo::bench::secondsSince(start);
        if (timeline && cpu.size() % 4 == 1) {
            char point[32];
            std::snprintf(point, sizeof point, " %.0f:%.0f", elapsed, memoryNow().residentMB);
            *timeline += point;
        }
        if (cpu.size() > 6 && cpu.back() - cpu[cpu.size() - 7] < 0.15) return elapsed;
        if (elapsed > static_cast<double>(limit.count())) return -elapsed;
    }
}

// In a process of its own: the application started on an empty library, then the recording at
// `stash` moved into it and selected.
int idleMemory(const fs::path& home, const fs::path& stash, std::chrono::seconds limit) {
    const fs::path library = useHome(home);
    const std::unique_ptr<QApplication> qt = makeQApplication();
    WholeApplication application;
    settle(30s);
    printMemory("no recording, idle:", memoryNow());
    printArenas();

    const fs::path bundle = library / stash.filename();
    fs::rename(stash, bundle);
    application.model().refreshLibrary();
    if (application.model().recordings().selected() != bundle)
        application.model().selectSession(bundle);
    std::string timeline;
    const double took = settle(limit, &timeline);
    if (took < 0)
        std::printf("  (still busy %.0f s after selecting: measured while working)\n", -took);
    else
        std::printf("  idle %.0f s after selecting\n", took);
    std::printf("  resident after selecting (s:MB):%s\n", timeline.c_str());
    printMemory("selected, idle:", memoryNow());
    printArenas();
    ::malloc_trim(0);
    printMemory("after malloc_trim:", memoryNow());
    // What the larger things the application keeps for a recording cost: a copy of each made
    // here, measured by what malloc has in use.
    const auto copyCost = [](const auto& value) {
        const double before = memoryNow().heapInUseMB;
        const auto copy = value;
        return memoryNow().heapInUseMB - before;
    };
    const SessionBundle parsed = SessionBundle::load(bundle);
    std::printf("  %-34s %.1f MB for %zu events (the bundle cache keeps such copies)\n",
                "one parsed copy of the recording:", copyCost(parsed), parsed.events.size());
    const app::LivePreviewEngine& preview = application.preview();
    double thumbnails = 0;
    for (const QImage& thumbnail : preview.thumbnails())
        thumbnails += static_cast<double>(thumbnail.sizeInBytes()) / (1 << 20);
    std::printf(
        "  %-34s plan %.1f MB, timeline's plan %.1f MB, waveform %.1f MB, %zu thumbnails "
        "%.1f MB, frame %.1f MB\n",
        "the preview holds:", preview.plan() ? copyCost(*preview.plan()) : 0.0,
        preview.timelinePlan() ? copyCost(*preview.timelinePlan()) : 0.0,
        static_cast<double>(preview.waveform().size() * sizeof(float)) / (1 << 20),
        preview.thumbnails().size(), thumbnails,
        static_cast<double>(preview.frame().sizeInBytes()) / (1 << 20));
    return 0;
}

// The 30 s take as capture writes it (1920×1080 ProRes at 30 fps, narration and system audio)
// and the hour (1920×1080 H.264 at 5 fps from a minute looped, an hour of silent narration and the
// pointer moving all the time), each in a home of its own, measured in turn.
int memory(const fs::path& self) {
    const std::unique_ptr<mirvo::testing::TestDesktop> desktopMade = startDesktop();
    if (!desktopMade) return 1;
    mirvo::testing::TestDesktop& desktop = *desktopMade;
    std::printf("Making a 30 s and a 1-hour recording…\n");
    std::fflush(stdout);
    const fs::path shortHome = desktop.folder() / "home-30s";
    const fs::path shortTake = desktop.folder() / "30 s.mirvo";
    mirvo::testing::BundleSpec spec = takeSpec(1920, 1080, 30);
    mirvo::testing::writeSyntheticBundle(shortTake, spec);
    retitle(shortTake, "Thirty seconds");

    const fs::path longHome = desktop.folder() / "home-1h";
    const fs::path longTake = desktop.folder() / "1 hour.mirvo";
    spec.duration = 3600;
    spec.fps = 5;
    spec.masterDuration = 0.4;  // replaced below
    spec.narration = false;     // written below, without holding an hour of samples
    spec.systemAudio = false;
    mirvo::testing::writeSyntheticBundle(longTake, spec);
    SessionMeta meta = SessionBundle::readMeta(longTake);
    meta.title = "One hour";
    meta.narrationOffset = 0.1;
    replaceFile(longTake / "meta.json", SessionBundle::encodeMeta(meta));
    const fs::path minute = desktop.folder() / "minute.mov";
    if (!runTool(desktop,
                 "ffmpeg -v error -y -f lavfi -i "
                 "\"color=c=0xf0f2f5:s=1920x1080:r=5,drawbox=x='mod(t*97,1700)':"
                 "y='300+mod(t*13,500)':w=180:h=90:color=0x3050e0:t=fill,"
                 "drawgrid=w=240:h=60:t=2:c=0xc0c4cc\" -t 60 -c:v libx264 "
                 "-preset ultrafast -g 50 -pix_fmt yuv420p -f mov " +
                     quoted(minute)) ||
        !runTool(desktop, "ffmpeg -v error -y -stream_loop 59 -i " + quoted(minute) +
                              " -c copy -t 3600 -f mov " + quoted(longTake / "screen.mov")) ||
        !runTool(desktop,
                 "ffmpeg -v error -y -f lavfi -i anullsrc=r=48000:cl=mono -t 3600 "
                 "-c:a pcm_f32le " +
                     quoted(longTake / "narration.wav")))
        return 1;
    fs::remove(minute);

    // A fresh process each, without the memory this one used making the recordings.
    std::printf("30 s recording (1920x1080 ProRes 30 fps, narration, system audio):\n");
    std::fflush(stdout);
    desktop.run(quoted(self) + " idle-memory " + quoted(shortHome) + " " + quoted(shortTake) +
                " 180");
    std::printf("1-hour recording (1920x1080 H.264 5 fps, an hour of silent narration):\n");
    std::fflush(stdout);
    desktop.run(quoted(self) + " idle-memory " + quoted(longHome) + " " + quoted(longTake) +
                " 600");
    std::printf("aim: under 400 MB idle after the 30 s recording, under 600 MB after the hour\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "day") return day(argc > 2 ? std::atoi(argv[2]) : 300);
    if (mode == "memory") return memory(fs::read_symlink("/proc/self/exe"));
    if (mode == "idle-memory" && argc > 4)
        return idleMemory(argv[2], argv[3], std::chrono::seconds(std::atoi(argv[4])));
    std::fprintf(stderr, "usage: %s day [recordings] | memory\n", argv[0]);
    return 2;
}
