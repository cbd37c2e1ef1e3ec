// From launch to the main window mapped, for the application and for a bare Qt widget window, in
// turn on a private Xvfb (no window manager: a top-level window maps at once, and the bench sees
// it as the root window's child, known by the process id on it), and the resident memory of each a
// moment later, idle. Medians of a few rounds after one unmeasured launch of each, which leaves the
// application's first-run files behind as a user's second start finds them. Aim: the application
// mapped within 2 times the bare window's time.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/Comparison.h"
#include "core/tests/ScopedEnv.h"
#include "core/tests/TempDir.h"
#include "platform/tests/TestDesktop.h"

namespace {

using mirvo::bench::Comparison;
using mirvo::bench::median;
using mirvo::bench::Timing;
using Clock = std::chrono::steady_clock;

// How long a program may take to show its window before the round counts as failed.
constexpr auto kMapLimit = std::chrono::seconds(30);
// How long after its window maps a program counts as idle.
constexpr auto kSettle = std::chrono::milliseconds(1500);

struct Launch {
    Timing toMapped;    // elapsed, and the program's processor time by then
    double residentMB;  // once settled
};

// Watches the X server for the main window of a launched program being mapped.
class MapWatch {
  public:
    MapWatch() : m_connection(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(m_connection)) return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        m_pidAtom = atom("_NET_WM_PID");
        m_typeAtom = atom("_NET_WM_WINDOW_TYPE");
        m_normalAtom = atom("_NET_WM_WINDOW_TYPE_NORMAL");
    }
    ~MapWatch() { xcb_disconnect(m_connection); }
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    bool ok() const { return !xcb_connection_has_error(m_connection) && m_pidAtom && m_typeAtom; }

    // Waits for a normal top-level window of process `pid` to be mapped; false past `deadline`.
    // The maps of other programs, of windows an earlier launch left queued, and of the program's
    // own panels, menus and tooltips do not count: any of them ended the wait at once before.
    bool waitForWindowOf(pid_t pid, Clock::time_point deadline) {
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event,
                                                                                       &std::free);
                if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) continue;
                const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
                if (map->event == m_root && !map->override_redirect &&
                    isMainWindowOf(map->window, pid))
                    return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(m_connection)) return false;
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(left.count()));
        }
    }

  private:
    xcb_atom_t atom(const char* name) {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, cookie, nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // The CARDINAL or ATOM values of a window's property; empty when it has none or is gone.
    std::vector<std::uint32_t> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(m_connection, 0, window, name, type, 0, 32);
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr), &std::free);
        if (!reply || reply->format != 32) return {};
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }

    // Qt names the process on each of its top-level windows, and a main window's type is normal
    // (or left out), where a dialog or a floating panel says what it is.
    bool isMainWindowOf(xcb_window_t window, pid_t pid) {
        const std::vector<std::uint32_t> owner = property(window, m_pidAtom, XCB_ATOM_CARDINAL);
        if (owner.empty() || owner.front() != static_cast<std::uint32_t>(pid)) return false;
        const std::vector<std::uint32_t> types = property(window, m_typeAtom, XCB_ATOM_ATOM);
        return types.empty() || types.front() == m_normalAtom;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    xcb_atom_t m_typeAtom = XCB_ATOM_NONE;
    xcb_atom_t m_normalAtom = XCB_ATOM_NONE;
};

// User and system seconds a process has used so far.
double processorSecondsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // Past the name in brackets, which may hold spaces: state is field 3, utime 14, stime 15.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int k = 3; k <= 15 && rest >> field; ++k) {
        if (k == 14) utime = std::stoull(field);
        if (k == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double residentMegabytes(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;  // in kB
    return 0;
}

// Starts `program`, waits for its window and for it to settle, then ends it. Absent when no window
// showed in time.
std::optional<Launch> launch(mirvo::testing::TestDesktop& desktop, MapWatch& watch,
                             const std::string& program) {
    const auto start = Clock::now();
    const pid_t pid = desktop.spawn({program});
    const bool mapped = watch.waitForWindowOf(pid, start + kMapLimit);
    const double elapsed = mirvo::bench::secondsSince(start);
    std::optional<Launch> result;
    if (mapped) {
        const double cpu = processorSecondsOf(pid);
        std::this_thread::sleep_for(kSettle);
        result = Launch{{elapsed, cpu}, residentMegabytes(pid)};
    }
    desktop.stop(pid);
    return result;
}

void BM_StartupAgainstBareWindow(benchmark::State& state) {
    const int rounds = static_cast<int>(state.range(0));
    mirvo::testing::TestDesktop desktop({.windowManager = false, .pulseAudio = true});
    if (!desktop.ok()) {
        state.SkipWithError(("no desktop: " + desktop.whyNot()).c_str());
        return;
    }
    // Kept in the desktop's own folder, like everything else the application writes.
    ::setenv("HOME", (desktop.folder() / "home").c_str(), 1);
    std::filesystem::create_directories(desktop.folder() / "home");
    // The runtime folder in memory, as a desktop's is (/run/user/UID is a tmpfs): on a disk, the
    // single-instance lock file's flush to it took from one to some thirty milliseconds of a
    // start. The bus and the audio server are reached by their own addresses. Without /dev/shm, the
    // desktop's own folder stays the runtime folder.
    std::optional<mirvo::testing::TempDir> runtimeFolder;
    std::optional<mirvo::testing::ScopedEnv> runtime;
    if (std::filesystem::is_directory("/dev/shm")) {
        runtimeFolder.emplace("/dev/shm");
        std::filesystem::permissions(runtimeFolder->path(), std::filesystem::perms::owner_all);
        runtime.emplace("XDG_RUNTIME_DIR", runtimeFolder->path().string());
    }
    MapWatch watch;
    if (!watch.ok()) {
        state.SkipWithError("cannot watch the X server");
        return;
    }
    Comparison comparison;
    std::vector<double> appMB, bareMB;
    for (auto _ : state) {
        for (int k = -1; k < rounds; ++k) {
            const std::optional<Launch> app = launch(desktop, watch, MIRVO_APP);
            const std::optional<Launch> bare = launch(desktop, watch, MIRVO_BARE_WINDOW);
            if (!app || !bare) {
                state.SkipWithError(app ? "the bare window did not show"
                                        : "the application's window did not show");
                return;
            }
            if (k < 0) continue;  // the first start writes the application's files
            comparison.add(app->toMapped, bare->toMapped);
            appMB.push_back(app->residentMB);
            bareMB.push_back(bare->residentMB);
        }
    }
    comparison.report(state, "app", "bare", "ms");
    state.counters["app_rss_MB"] = median(appMB);
    state.counters["bare_rss_MB"] = median(bareMB);
}
BENCHMARK(BM_StartupAgainstBareWindow)
    ->Arg(7)
    ->ArgName("rounds")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
