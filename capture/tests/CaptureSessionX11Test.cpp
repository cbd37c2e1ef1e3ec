// Whole recordings with the real X11 devices under a private Xvfb: the accessible test application
// animates its pattern while xdotool clicks, types, scrolls and drags, and the bundle is checked
// the way the editor reads it (the movie through ffprobe and the decoder, the events as loaded).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "AccessibilityBusClaim.h"
#include "AccessibleTestAppLayout.h"
#include "InputFixtures.h"
#include "capture/X11CaptureDevices.h"
#include "core/Error.h"
#include "core/FileIO.h"
#include "core/Jsonl.h"
#include "core/SessionBundle.h"
#include "platform/HostClock.h"
#include "platform/atspi/AtspiAccessibility.h"
#include "platform/media/VideoDecoder.h"
#include "platform/tests/MediaTools.h"
#include "platform/tests/TestDesktop.h"
#include "platform/x11/X11DisplayServer.h"

extern char** environ;

namespace mirvo::capture {
namespace {

namespace fs = std::filesystem;
namespace layout = mirvo::testing::accessible_test_app;
using mirvo::testing::settledThreadCount;
using mirvo::testing::TestDesktop;
using mirvo::testing::threadCount;
using mirvo::testing::withoutMoves;
using platform::PixelRect;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kScreenWidth = 1600, kScreenHeight = 900;
constexpr int kAppWidth = 400, kAppHeight = 400;
constexpr char kAppTitle[] = "Mirvo test app";
constexpr double kSlack = 2;  // pixels between where xdotool pointed and where the event is

template <class Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit) {
    for (const auto end = Clock::now() + limit; !condition();) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

fs::path freshFolder(const std::string& name) {
    const fs::path dir = fs::path(::testing::TempDir()) /
                         ("mirvo_x11_session_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

Vec2 centre(const PixelRect& r) {
    return {r.x + r.width / 2.0, r.y + r.height / 2.0};
}

std::string xdotoolAt(const Vec2& p) {
    return " mousemove " + std::to_string(int(p.x)) + " " + std::to_string(int(p.y));
}

// One running instance of the accessible test application.
struct TestApp {
    pid_t pid = 0;
    std::uint32_t window = 0;
    PixelRect client;  // root-window pixels
    PixelRect onScreen(const PixelRect& local) const {
        return {client.x + local.x, client.y + local.y, local.width, local.height};
    }
};

// Starts an instance with its client area at (x, y) and waits for its window (a new one titled as
// the application titles it) to be on screen at its size.
std::optional<TestApp> startApp(TestDesktop& desktop, platform::DisplayServer& server, int x, int y,
                                int width, int height, std::string& why) {
    if (!fs::exists(MIRVO_ACCESSIBLE_TEST_APP)) {
        why = "the test application was not built";
        return std::nullopt;
    }
    std::vector<std::uint32_t> before;
    for (const platform::WindowInfo& w : server.windows()) before.push_back(w.id);
    // Every instance says "ready" into the desktop's log once it has painted.
    const fs::path log = desktop.folder() / "spawned.log";
    const auto readyLines = [&] {
        std::ifstream in(log);
        int n = 0;
        for (std::string line; std::getline(in, line);) n += line == "ready";
        return n;
    };
    const int readyBefore = readyLines();
    TestApp app;
    app.pid = desktop.spawn({MIRVO_ACCESSIBLE_TEST_APP, std::to_string(x), std::to_string(y),
                             std::to_string(width), std::to_string(height)});
    const bool shown = waitFor(
        [&] {
            for (const platform::WindowInfo& w : server.windows())
                if (w.title == kAppTitle && w.bounds.width == width &&
                    std::find(before.begin(), before.end(), w.id) == before.end()) {
                    app.window = w.id;
                    app.client = w.bounds;
                    return true;
                }
            return false;
        },
        10s);
    if (!shown || !waitFor([&] { return readyLines() > readyBefore; }, 10s)) {
        why = "the test application did not show its window";
        return std::nullopt;
    }
    // Where the window manager finally put it.
    std::this_thread::sleep_for(100ms);
    if (const auto bounds = server.windowBounds(app.window)) app.client = *bounds;
    return app;
}

// A window's client area as xwininfo sees it, independently of the code under test.
std::optional<PixelRect> clientArea(std::uint32_t window) {
    const auto info = mirvo::testing::runCommand("xwininfo -id " + std::to_string(window));
    if (!info) return std::nullopt;
    const auto field = [&](const std::string& name) {
        const auto at = info->find(name);
        return at == std::string::npos ? -1 : std::stoi(info->substr(at + name.size()));
    };
    return PixelRect{field("Absolute upper-left X:"), field("Absolute upper-left Y:"),
                     field("Width:"), field("Height:")};
}

std::string describe(const std::vector<InputEvent>& events) {
    std::ostringstream out;
    for (const InputEvent& e : events) {
        out << e.t << ' ' << toString(e.kind) << " (" << e.pos.x << ", " << e.pos.y << ')';
        if (e.button) out << " button " << *e.button;
        if (e.key) out << " key " << *e.key;
        out << '\n';
    }
    return out.str();
}

// What "screen.mov" must be: ProRes 422 LT (or the lighter master) of the recorded size, from time
// 0, every frame decoding: the grabs up to the take's length, and the writer's repeats of a picture
// while the screen stood still (also of the last grab, until a stream that ended on its own said
// so). Gives its first picture and the last grab.
std::pair<QImage, QImage> expectMaster(const fs::path& movie, std::int64_t width,
                                       std::int64_t height, std::int64_t frameCount,
                                       double length) {
    if (!mirvo::testing::haveMediaTools()) {
        ADD_FAILURE() << "ffprobe is not installed";
    } else {
        const auto probed = mirvo::testing::probe(movie);
        const auto video = mirvo::testing::streamOf(probed, "video");
        EXPECT_FALSE(video.is_null());
        if (!video.is_null() && video.at("codec_name") == "h264") {
            // The lighter master this machine was measured too slow for ProRes to get.
            EXPECT_EQ(video.at("codec_tag_string"), "avc1");
        } else if (!video.is_null()) {
            EXPECT_EQ(video.at("codec_name"), "prores");
            EXPECT_EQ(video.at("codec_tag_string"), "apcs");
            EXPECT_EQ(video.at("profile"), "LT");
        }
        if (!video.is_null()) {
            EXPECT_EQ(video.at("width"), width);
            EXPECT_EQ(video.at("height"), height);
            EXPECT_EQ(std::stod(video.at("start_time").get<std::string>()), 0.0);
        }
    }

    platform::VideoDecoder decoder(movie);
    std::pair<QImage, QImage> ends;
    std::int64_t frames = 0;
    double last = -1, lastGrab = -1;
    while (auto frame = decoder.next()) {
        EXPECT_GT(frame->time, last);
        last = frame->time;
        if (frames++ == 0) ends.first = frame->image;
        if (frame->time <= length + 1e-3) {
            ends.second = frame->image;
            lastGrab = frame->time;
        } else {
            // The decoder gives a picture stored like the one before as that very picture.
            EXPECT_EQ(frame->image.cacheKey(), ends.second.cacheKey())
                << "a picture other than the last grab's at " << frame->time << " s";
        }
    }
    // A repeat comes only after a repeat period without a grab.
    const double repeat = std::chrono::duration<double>(kMasterRepeatPeriod).count();
    EXPECT_GE(frames, frameCount);
    EXPECT_LE(frames, frameCount + static_cast<std::int64_t>(last / repeat));
    EXPECT_NEAR(lastGrab, length, 1e-3);
    return ends;
}

// The topmost row of the test application's red square in a recorded picture, or -1.
int redSquareTop(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90) return y;
        }
    return -1;
}

// The first column at or right of x on row y that is dark: the pattern's first stripe is black.
int firstDarkColumn(const QImage& picture, int x, int y) {
    for (; x < picture.width(); ++x) {
        const QColor c = picture.pixelColor(x, y);
        if (c.red() < 60 && c.green() < 60 && c.blue() < 60) return x;
    }
    return -1;
}

enum class Target { display, area, window };

struct TargetCase {
    Target target;
    const char* name;
};
void PrintTo(const TargetCase& c, std::ostream* out) {
    *out << c.name;
}

class X11Recording : public ::testing::TestWithParam<TargetCase> {};

TEST_P(X11Recording, ClicksKeysScrollsAndDragsLandWhereTheyHappened) {
    if (!mirvo::testing::claimTheAccessibilityBus())
        GTEST_SKIP() << mirvo::testing::kAccessibilityBusTaken;
    TestDesktop desktop({.width = kScreenWidth, .height = kScreenHeight, .accessibility = true});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    const fs::path dir = freshFolder(GetParam().name);
    const fs::path folder = dir / "take.mirvo";
    const auto server = platform::connectX11DisplayServer();
    std::string why;
    const auto app = startApp(desktop, *server, 300, 200, kAppWidth, kAppHeight, why);
    if (!app) GTEST_SKIP() << why;
    // A second instance stands for the stop panel: what lands on it is left out.
    const auto panel =
        startApp(desktop, *server, 1150, 450, layout::kMinWidth, layout::kMinHeight, why);
    if (!panel) GTEST_SKIP() << why;

    const PixelRect button = app->onScreen(layout::pressButton());
    const PixelRect field = app->onScreen(layout::searchField(kAppWidth));
    const PixelRect pattern = app->onScreen(layout::movingPattern(kAppWidth, kAppHeight));
    // The bus was started with the desktop: the application must answer there before the take.
    const auto accessibility = platform::makeAtspiAccessibility();
    ASSERT_TRUE(waitFor(
        [&] { return accessibility->elementAt(centre(button).x, centre(button).y).has_value(); },
        10s))
        << "the test application never answered on the accessibility bus";

    CaptureSession session(folder, x11CaptureDevices());
    Vec2 origin;
    std::int64_t width = kScreenWidth, height = kScreenHeight;
    switch (GetParam().target) {
        case Target::display:
            session.target = CaptureTarget::display();
            break;
        case Target::area:
            session.target = CaptureTarget::area(200, 150, 800, 600);
            origin = {200, 150};
            width = 800;
            height = 600;
            break;
        case Target::window:
            session.target = CaptureTarget::window(app->window);
            origin = {double(app->client.x), double(app->client.y)};
            width = app->client.width;
            height = app->client.height;
            break;
    }
    session.excludeWindowIDs = {panel->window};
    session.setStopKey(KeyCombo("r", true, false, true, false));  // Ctrl+Alt+R

    const Vec2 b = centre(button), f = centre(field),
               t = centre(app->onScreen(layout::textView(kAppWidth)));
    const Vec2 p1 = {pattern.x + 60.0, pattern.y + 40.0},
               p2 = {pattern.x + 300.0, pattern.y + 120.0};
    const Vec2 rightClick = {pattern.x + 200.0, pattern.y + 20.0};
    const Vec2 onPanel = centre(panel->onScreen(layout::pressButton()));
    ASSERT_EQ(desktop.run("xdotool" + xdotoolAt(b)), 0);

    session.start();
    const double started = platform::hostTimeSeconds();
    const auto step = [&](const std::string& args) {
        ASSERT_EQ(desktop.run("xdotool " + args), 0) << args;
        std::this_thread::sleep_for(150ms);
    };
    std::this_thread::sleep_for(300ms);
    step("click 1");                  // the button, with its accessible element
    step(xdotoolAt(f) + " click 1");  // focus the one-line field
    step("key ctrl+c");
    step("key shift+a");
    step("type hi");
    step(xdotoolAt(t) + " click 4 click 5");   // wheel up and down over the text view
    step(xdotoolAt(rightClick) + " click 3");  // the pattern has no menu to open
    step(xdotoolAt(p1) + " mousedown 1 sleep 0.1" + xdotoolAt({p1.x + 100, p1.y + 40}) +
         " sleep 0.1" + xdotoolAt(p2) + " sleep 0.1 mouseup 1");
    // The window moves: a window recording follows it, so its button stays where it was.
    step("windowmove " + std::to_string(app->window) + " 340 230");
    std::optional<PixelRect> moved;
    ASSERT_TRUE(waitFor(
        [&] {
            moved = clientArea(app->window);
            return moved && moved->x != app->client.x;
        },
        3s));
    const PixelRect movedButton = {moved->x + button.x - app->client.x,
                                   moved->y + button.y - app->client.y, button.width,
                                   button.height};
    const Vec2 b2 = centre(movedButton);
    const Vec2 followed =
        GetParam().target == Target::window ? Vec2{double(moved->x), double(moved->y)} : origin;
    step(xdotoolAt(b2) + " click 1");
    step(xdotoolAt(onPanel) + " click 1");  // on the excluded window
    step("key ctrl+alt+r");                 // the stop key
    std::this_thread::sleep_until(
        Clock::now() + std::chrono::duration<double>(started + 4 - platform::hostTimeSeconds()));
    session.stop();
    EXPECT_FALSE(session.inputListenerLost());

    const SessionBundle bundle = SessionBundle::load(folder);
    EXPECT_EQ(bundle.meta.pixelWidth, width);
    EXPECT_EQ(bundle.meta.pixelHeight, height);
    EXPECT_EQ(bundle.meta.scaleFactor, 1);
    // About four seconds; xdotool's steps take longer on a machine busy with other tests.
    EXPECT_GT(bundle.meta.duration, 3.0);
    EXPECT_LT(bundle.meta.duration, 15.0);
    std::cout << "frames " << session.frameCount() << ", dropped " << session.droppedFrameCount()
              << " in " << bundle.meta.duration << " s\n";
    const auto [first, last] = expectMaster(bundle.screenMovieURL(), width, height,
                                            session.frameCount(), bundle.meta.duration);

    // The pictures are of the target: the pattern's square and first stripe sit where the window
    // was recorded, at the start and (a window recording following it) after it moved.
    ASSERT_FALSE(first.isNull());
    const int squareTop = pattern.y + (pattern.height - 40) / 2;
    EXPECT_NEAR(redSquareTop(first), squareTop - origin.y, 1);
    EXPECT_NEAR(
        firstDarkColumn(first, app->client.x + 3 - int(origin.x), pattern.y + 5 - int(origin.y)),
        pattern.x - origin.x, 1);
    EXPECT_NEAR(redSquareTop(last), squareTop + moved->y - app->client.y - followed.y, 1);

    // Times on the first frame's clock, in order, within the take.
    const std::vector<InputEvent>& events = bundle.events;
    ASSERT_FALSE(events.empty());
    EXPECT_GE(events.front().t, 0);
    EXPECT_LE(events.back().t, bundle.meta.duration + 0.25);
    for (std::size_t i = 1; i < events.size(); ++i)
        ASSERT_GE(events[i].t, events[i - 1].t) << "event " << i;

    // The pointer at 120 a second over the take, and sampled in every second of it (a machine
    // busy with other tests may delay a few turns, not a second's worth).
    std::map<int, int> movesPerSecond;
    int moves = 0;
    const double whole = std::floor(bundle.meta.duration);
    for (const InputEvent& e : events) {
        if (e.kind != EventKind::move || e.t >= whole) continue;
        ++movesPerSecond[int(e.t)];
        ++moves;
    }
    EXPECT_GE(moves / whole, 105);
    EXPECT_LE(moves / whole, 125);
    for (int s = 0; s < int(whole); ++s) {
        EXPECT_GE(movesPerSecond[s], 60) << "second " << s;
        EXPECT_LE(movesPerSecond[s], 135) << "second " << s;
    }
    // Resting on the button before the first click, the pointer is sampled there.
    EXPECT_NEAR(events.front().pos.x, b.x - origin.x, kSlack);
    EXPECT_NEAR(events.front().pos.y, b.y - origin.y, kSlack);

    struct Expected {
        EventKind kind;
        Vec2 at;  // in recorded pixels
        std::optional<std::int64_t> button = std::nullopt;
        std::optional<std::string> key = std::nullopt;
        std::optional<Vec2> scroll = std::nullopt;
    };
    const auto rec = [&](Vec2 root, Vec2 from) { return Vec2{root.x - from.x, root.y - from.y}; };
    const Expected expected[] = {
        {EventKind::click, rec(b, origin), 0},
        {EventKind::mouseUp, rec(b, origin), 0},
        {EventKind::click, rec(f, origin), 0},
        {EventKind::mouseUp, rec(f, origin), 0},
        {EventKind::keyDown, rec(f, origin), std::nullopt, "Ctrl+C"},
        {EventKind::keyDown, rec(f, origin), std::nullopt, "A"},
        {EventKind::keyDown, rec(f, origin), std::nullopt, "h"},
        {EventKind::keyDown, rec(f, origin), std::nullopt, "i"},
        {EventKind::scroll, rec(t, origin), std::nullopt, std::nullopt, Vec2{0, 1}},
        {EventKind::scroll, rec(t, origin), std::nullopt, std::nullopt, Vec2{0, -1}},
        {EventKind::click, rec(rightClick, origin), 1},
        {EventKind::click, rec(p1, origin), 0},
        {EventKind::mouseUp, rec(p2, origin), 0},
        {EventKind::click, rec(b2, followed), 0},
        {EventKind::mouseUp, rec(b2, followed), 0},
    };
    const std::vector<InputEvent> actions = withoutMoves(events);
    ASSERT_EQ(actions.size(), std::size(expected))
        << "neither the click on the excluded window nor the stop key may be recorded:\n"
        << describe(actions);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "action " << i);
        const InputEvent& got = actions[i];
        const Expected& want = expected[i];
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_NEAR(got.pos.x, want.at.x, kSlack);
        EXPECT_NEAR(got.pos.y, want.at.y, kSlack);
        EXPECT_EQ(got.button, want.button);
        EXPECT_EQ(got.key, want.key);
        EXPECT_EQ(got.scroll, want.scroll);
    }

    // The accessible element under the button's clicks, in recorded pixels, before and after the
    // window moved.
    for (const auto& [index, root, from] :
         {std::tuple{0, button, origin}, std::tuple{13, movedButton, followed}}) {
        SCOPED_TRACE(::testing::Message() << "action " << index);
        ASSERT_TRUE(actions[index].ax);
        EXPECT_EQ(actions[index].ax->role, "AXPushButton");
        EXPECT_EQ(actions[index].ax->title, "Press me");
        const Rect& frame = actions[index].ax->frame;
        EXPECT_NEAR(frame.x, root.x - from.x, 3);
        EXPECT_NEAR(frame.y, root.y - from.y, 3);
        EXPECT_NEAR(frame.w, root.width, 3);
        EXPECT_NEAR(frame.h, root.height, 3);
    }
    ASSERT_TRUE(actions[2].ax);
    EXPECT_EQ(actions[2].ax->role, "AXTextField");
    EXPECT_EQ(actions[2].ax->title, "Search field");
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Targets, X11Recording,
                         ::testing::Values(TargetCase{Target::display, "Display"},
                                           TargetCase{Target::area, "Area"},
                                           TargetCase{Target::window, "Window"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The user closes the recorded window: the stream says so, and the take stopped afterwards keeps
// everything up to then.
TEST(X11RecordingWindow, AWindowClosedMidTakeEndsTheStreamAndTheTakeKeepsWhatCameBefore) {
    TestDesktop desktop({.accessibility = true});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    const fs::path dir = freshFolder("closing");
    const auto server = platform::connectX11DisplayServer();
    std::string why;
    const auto app = startApp(desktop, *server, 300, 200, kAppWidth, kAppHeight, why);
    if (!app) GTEST_SKIP() << why;

    CaptureSession session(dir / "take.mirvo", x11CaptureDevices());
    session.target = CaptureTarget::window(app->window);
    std::mutex mutex;
    std::optional<std::string> reason;
    session.onStreamStopped = [&](std::exception_ptr error) {
        std::lock_guard lock(mutex);
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reason = e.what();
        }
    };
    ::testing::internal::CaptureStderr();
    session.start();
    const double started = platform::hostTimeSeconds();
    std::this_thread::sleep_for(1s);
    desktop.stop(app->pid);
    const double closed = platform::hostTimeSeconds() - started;
    const bool told = waitFor(
        [&] {
            std::lock_guard lock(mutex);
            return reason.has_value();
        },
        5s);
    session.stop();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(told) << "the stream did not report the closed window";
    EXPECT_EQ(*reason, "the window was closed");
    EXPECT_NE(err.find("stream stopped: the window was closed\n"), std::string::npos) << err;

    const SessionBundle bundle = SessionBundle::load(dir / "take.mirvo");
    EXPECT_GT(bundle.meta.duration, 0.8);
    EXPECT_LT(bundle.meta.duration, closed + 0.1);
    expectMaster(bundle.screenMovieURL(), kAppWidth, kAppHeight, session.frameCount(),
                 bundle.meta.duration);
    fs::remove_all(dir);
}

// The situations in which a start fails on a real server: each leaves no folder and nothing
// running.
TEST(X11RecordingStart, AWindowClosedBeforeTheStartIsError24) {
    TestDesktop desktop({.accessibility = true});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    const fs::path dir = freshFolder("closed");
    const auto server = platform::connectX11DisplayServer();
    std::string why;
    const auto app = startApp(desktop, *server, 300, 200, kAppWidth, kAppHeight, why);
    if (!app) GTEST_SKIP() << why;
    desktop.stop(app->pid);
    ASSERT_TRUE(waitFor([&] { return !server->windowBounds(app->window); }, 5s));

    CaptureSession session(dir / "take.mirvo", x11CaptureDevices());
    session.target = CaptureTarget::window(app->window);
    const int threadsBefore = threadCount();
    try {
        session.start();
        ADD_FAILURE() << "started";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), 24);
    }
    EXPECT_EQ(settledThreadCount(threadsBefore), threadsBefore);
    EXPECT_FALSE(fs::exists(dir / "take.mirvo"));
    fs::remove_all(dir);
}

TEST(X11RecordingStart, AServerWithoutTheInputExtensionIsError25) {
    TestDesktop desktop({.windowManager = false, .serverArgs = {"-extension", "RECORD"}});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    const fs::path dir = freshFolder("norecord");
    CaptureSession session(dir / "take.mirvo", x11CaptureDevices());
    const int threadsBefore = threadCount();
    try {
        session.start();
        ADD_FAILURE() << "started";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), 25);
        EXPECT_NE(e.description().value_or("").find("X11 session"), std::string::npos);
    }
    EXPECT_EQ(settledThreadCount(threadsBefore), threadsBefore);
    EXPECT_FALSE(fs::exists(dir / "take.mirvo"));
    fs::remove_all(dir);
}

TEST(X11RecordingStart, NoDisplayIsThePlatformsError) {
    const char* saved = std::getenv("DISPLAY");
    const std::string display = saved ? saved : "";
    ::setenv("DISPLAY", ":65000", 1);  // no server can be there: display numbers stop far lower
    EXPECT_THROW(
        {
            try {
                x11CaptureDevices();
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()).rfind("cannot open the X display", 0), 0u)
                    << e.what();
                throw;
            }
        },
        std::runtime_error);
    if (saved)
        ::setenv("DISPLAY", display.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}

struct OwnDisconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// A mapped window of `parent`, made on `c`, without the window manager's say (override-redirect,
// as a popup panel is).
xcb_window_t mappedWindow(xcb_connection_t* c, xcb_window_t parent, const PixelRect& r) {
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, parent, static_cast<std::int16_t>(r.x),
                      static_cast<std::int16_t>(r.y), static_cast<std::uint16_t>(r.width),
                      static_cast<std::uint16_t>(r.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // a round trip
    return window;
}

// The application's own windows leave no click in the take, also those that appear after it
// started (a tray panel opened to stop it) and those inside another client's window (the tray
// icon in the tray); the windows of others still record theirs.
TEST(X11RecordingOwnWindows, ClicksOnTheApplicationsWindowsAreLeftOutWheneverTheyAppear) {
    TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    const fs::path dir = freshFolder("own");
    const std::unique_ptr<xcb_connection_t, OwnDisconnect> mine(xcb_connect(nullptr, nullptr)),
        tray(xcb_connect(nullptr, nullptr));
    ASSERT_FALSE(xcb_connection_has_error(mine.get()));
    ASSERT_FALSE(xcb_connection_has_error(tray.get()));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(mine.get())).data->root;

    CaptureSession session(dir / "take.mirvo", x11CaptureDevices());
    session.excludeWindowsOf = platform::windowIdRangeOf(mine.get());
    session.start();
    // Both appear during the take: a panel of ours, and another client's tray holding our icon.
    mappedWindow(mine.get(), root, {100, 100, 200, 100});
    const xcb_window_t host = mappedWindow(tray.get(), root, {500, 100, 200, 100});
    mappedWindow(mine.get(), host, {0, 0, 50, 50});
    const struct {
        const char* what;
        int x, y;
        bool recorded;
    } clicks[] = {
        {"our panel", 150, 150, false},
        {"our icon in the tray", 520, 120, false},
        {"the tray beside our icon", 650, 170, true},
        {"the desktop", 900, 500, true},
    };
    std::string command = "xdotool";
    for (const auto& c : clicks)
        command += " mousemove " + std::to_string(c.x) + " " + std::to_string(c.y) + " click 1";
    ASSERT_EQ(desktop.run(command), 0);
    std::this_thread::sleep_for(300ms);
    session.stop();

    const SessionBundle bundle = SessionBundle::load(dir / "take.mirvo");
    std::vector<double> clicked;
    for (const InputEvent& e : bundle.events)
        if (e.kind == EventKind::click || e.kind == EventKind::mouseUp) clicked.push_back(e.pos.x);
    std::vector<double> expected;
    for (const auto& c : clicks)
        if (c.recorded) expected.insert(expected.end(), {double(c.x), double(c.x)});
    ASSERT_EQ(clicked.size(), expected.size()) << describe(bundle.events);
    for (std::size_t i = 0; i < clicked.size(); ++i)
        EXPECT_NEAR(clicked[i], expected[i], kSlack) << describe(bundle.events);
    fs::remove_all(dir);
}

// A take whose process is killed keeps its movie and its input up to about a second before the
// kill, whether the screen moves or stands still (when the stream sends no new pictures). The
// recording runs in a child: this test binary again, told by the environment.
constexpr char kCrashFolderVariable[] = "MIRVO_TEST_X11_CRASH_BUNDLE";
constexpr char kCrashClicksVariable[] = "MIRVO_TEST_X11_CRASH_CLICKS";

[[noreturn]] void recordUntilKilled(const fs::path& folder, bool clicks) {
    CaptureSession session(folder, x11CaptureDevices());
    session.start();
    // Written whole, then renamed: the parent never reads half a number.
    const fs::path started = folder.parent_path() / "started";
    std::ofstream(started.string() + ".part")
        << std::setprecision(17) << platform::hostTimeSeconds() << '\n';
    fs::rename(started.string() + ".part", started);
    // Clicks on the moving pattern, alternately at two places, until the parent kills us. A still
    // screen gets none: the pointer drawn by the server would change it.
    for (int i = 0; i < 100; ++i) {
        if (!clicks) {
            std::this_thread::sleep_for(200ms);
            continue;
        }
        const int x = i % 2 ? 350 : 450;
        std::system(("xdotool mousemove " + std::to_string(x) + " 500 click 1").c_str());
        std::this_thread::sleep_for(200ms);
    }
    std::_Exit(3);  // never killed: the parent finds out from the status
}

TEST(X11RecordingCrash, ASigkilledTakeKeepsItsMovieAndInputUpToAboutASecondBefore) {
    if (const char* folder = std::getenv(kCrashFolderVariable))
        recordUntilKilled(folder, std::getenv(kCrashClicksVariable));
    struct Case {
        const char* what;
        bool moving;
        double killAfter;  // seconds into the take
        int width, height;
    };
    // Half way through a fragment: the fragment before is then written even when a machine busy
    // with other tests keeps the encoder a few frames behind. The still screen is small, so that
    // its repeats keep up on such a machine too.
    const Case cases[] = {{"the test application's moving pattern", true, 3.5, 1024, 768},
                          {"a screen that stands still", false, 6.5, 480, 320}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDesktop desktop({.width = c.width, .height = c.height, .accessibility = true});
        if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
        const fs::path dir = freshFolder("crash");
        const fs::path folder = dir / "take.mirvo";
        if (c.moving) {
            const auto server = platform::connectX11DisplayServer();
            std::string why;
            if (!startApp(desktop, *server, 300, 200, kAppWidth, kAppHeight, why))
                GTEST_SKIP() << why;
        }

        const std::string filter =
            std::string("--gtest_filter=") +
            ::testing::UnitTest::GetInstance()->current_test_suite()->name() + "." +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::string self = fs::read_symlink("/proc/self/exe");
        ::setenv(kCrashFolderVariable, folder.c_str(), 1);
        if (c.moving) ::setenv(kCrashClicksVariable, "1", 1);
        char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()),
                        nullptr};
        pid_t child = 0;
        const int spawned = ::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ);
        ::unsetenv(kCrashFolderVariable);
        ::unsetenv(kCrashClicksVariable);
        ASSERT_EQ(spawned, 0);
        const bool started = waitFor([&] { return fs::exists(dir / "started"); }, 15s);
        double startedAt = 0;  // the child's host time once its session had started
        if (started) {
            std::ifstream(dir / "started") >> startedAt;
            std::this_thread::sleep_until(
                Clock::now() + std::chrono::duration<double>(startedAt + c.killAfter -
                                                             platform::hostTimeSeconds()));
        }
        const double killedAt = platform::hostTimeSeconds();
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(started) << "the recording child did not start";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        // On the take's clock: the first frame comes just after the start, so this is a few
        // milliseconds late at most, which only makes the checks below stricter.
        const double kill = killedAt - startedAt;

        const fs::path movie = folder / "screen.mov";
        ASSERT_TRUE(fs::exists(movie));
        double lastFrame = -1;
        std::int64_t frames = 0;
        {
            platform::VideoDecoder decoder(movie);
            EXPECT_EQ(decoder.size(), QSize(c.width, c.height));
            while (auto frame = decoder.next()) {
                lastFrame = frame->time;
                ++frames;
            }
        }
        // Where the recovery ends the take: when the last surviving picture stops showing.
        const double end = platform::VideoDecoder::picturesEnd(movie).value_or(0);
        std::cout << frames << " frames up to " << lastFrame << " s, shown until " << end
                  << " s, of a take killed at " << kill << " s\n";
        // A still screen's fragment is closed by the first repeat past its second, which leaves
        // the encoder with the next one: up to a repeat period later than a moving screen's.
        const double repeat = std::chrono::duration<double>(kMasterRepeatPeriod).count();
        EXPECT_GE(end, kill - 1.2 - (c.moving ? 0 : repeat));
        if (c.moving) {
            EXPECT_GE(lastFrame, kill - 1.2);
        }
        if (mirvo::testing::haveMediaTools()) {
            const std::string codec =
                mirvo::testing::streamOf(mirvo::testing::probe(movie), "video").at("codec_name");
            EXPECT_TRUE(codec == "prores" || codec == "h264") << codec;
        }

        const auto events = JSONL::decode<InputEvent>(readFile(folder / "events.jsonl"));
        ASSERT_FALSE(events.empty());
        std::cout << events.size() << " events up to " << events.back().t << " s\n";
        EXPECT_GE(events.back().t, kill - 1.2);
        EXPECT_GE(events.front().t, 0);
        if (c.moving) {
            EXPECT_GE(withoutMoves(events).size(), 4u);  // clicks and releases every 200 ms
        }
        fs::remove_all(dir);
    }
}

}  // namespace
}  // namespace mirvo::capture
