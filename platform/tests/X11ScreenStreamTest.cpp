// The X11 screen stream under a private Xvfb with openbox: pictures must show what is on screen
// (or in the window) at the size asked, come at the frame rate with rising times, stop coming on a
// still screen, and no handler may run once the stream has ended or been stopped.
#include "platform/x11/X11ScreenStream.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/HostClock.h"
#include "platform/tests/ShownBounds.h"
#include "platform/tests/TestDesktop.h"
#include "platform/tests/TestWindow.h"

namespace mirvo::platform {
namespace {

using namespace std::chrono_literals;
using testing::shownBounds;
using testing::TestDesktop;
using testing::TestWindow;
using testing::waitUntil;

constexpr std::uint32_t kRed = 0xff0000, kBlue = 0x0000ff, kGreen = 0x00ff00;

// What a stream handed to its handlers: every time stamp, the last picture and every stop.
class Collected {
  public:
    ScreenStream::FrameHandler frames() {
        return [this](const ScreenFrame& f) {
            std::lock_guard lock(m_mutex);
            m_times.push_back(f.hostTime);
            m_width = f.width;
            m_height = f.height;
            m_stride = f.bytesPerLine;
            m_last.assign(f.pixels, f.pixels + std::size_t(f.bytesPerLine) * f.height);
        };
    }
    ScreenStream::StopHandler stops() {
        return [this](const std::string& reason) {
            std::lock_guard lock(m_mutex);
            m_stops.push_back(reason);
        };
    }
    std::size_t count() {
        std::lock_guard lock(m_mutex);
        return m_times.size();
    }
    std::vector<double> times() {
        std::lock_guard lock(m_mutex);
        return m_times;
    }
    std::vector<std::string> stopReasons() {
        std::lock_guard lock(m_mutex);
        return m_stops;
    }
    std::pair<int, int> size() {
        std::lock_guard lock(m_mutex);
        return {m_width, m_height};
    }
    // The last picture's pixel as 0xRRGGBB.
    std::uint32_t pixel(int x, int y) {
        std::lock_guard lock(m_mutex);
        std::uint32_t p = 0;
        std::memcpy(&p, m_last.data() + std::size_t(y) * m_stride + std::size_t(x) * 4, 4);
        return p & 0xffffff;
    }

  private:
    std::mutex m_mutex;
    std::vector<double> m_times;
    std::vector<std::uint8_t> m_last;
    int m_width = 0, m_height = 0, m_stride = 0;
    std::vector<std::string> m_stops;
};

// Repaints a window in alternating colours every few milliseconds while it lives.
class Animation {
  public:
    explicit Animation(TestWindow& window)
        : m_thread([this, &window] {
              for (int i = 0; !m_stop; ++i) {
                  window.fill(i % 2 ? kGreen : kBlue);
                  std::this_thread::sleep_for(4ms);
              }
          }) {}
    ~Animation() {
        m_stop = true;
        m_thread.join();
    }

  private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST(X11ScreenStream, PicturesShowTheSourceAtTheRequestedSize) {
    TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    TestWindow red({.x = 300, .y = 200, .width = 200, .height = 150, .colour = kRed});
    TestWindow blue({.x = 600, .y = 300, .width = 200, .height = 150, .colour = kBlue});
    const PixelRect redBounds = shownBounds(red), blueBounds = shownBounds(blue);
    std::this_thread::sleep_for(100ms);  // let the window manager finish drawing its frames

    struct Case {
        const char* name;
        PixelRect source;
        int width, height;
    };
    const Case cases[] = {
        {"whole screen", {0, 0, 1920, 1080}, 1920, 1080},
        {"area", {250, 150, 640, 480}, 640, 480},
        {"whole screen at half size", {0, 0, 1920, 1080}, 960, 540},
        {"area at double size", {250, 150, 640, 480}, 1280, 960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collected got;
        auto stream = makeX11ScreenStream();
        stream->start({.source = c.source, .width = c.width, .height = c.height, .fps = 30},
                      got.frames(), got.stops());
        ASSERT_TRUE(waitUntil([&] { return got.count() > 0; }));
        stream->stop();
        EXPECT_EQ(got.size(), std::make_pair(c.width, c.height));
        for (auto [bounds, colour] : {std::pair{redBounds, kRed}, std::pair{blueBounds, kBlue}}) {
            const double cx = bounds.x + bounds.width / 2.0, cy = bounds.y + bounds.height / 2.0;
            const int px = int((cx - c.source.x) * c.width / c.source.width);
            const int py = int((cy - c.source.y) * c.height / c.source.height);
            EXPECT_EQ(got.pixel(px, py), colour) << "at " << px << "," << py;
        }
        EXPECT_TRUE(got.stopReasons().empty());
    }
}

TEST(X11ScreenStream, ChangingScreenGivesPicturesNeverFasterThanAskedWithRisingTimes) {
    TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    TestWindow window({.x = 300, .y = 200, .width = 400, .height = 300});
    shownBounds(window);
    Animation animation(window);

    Collected got;
    auto stream = makeX11ScreenStream();
    stream->start({.source = {0, 0, 1920, 1080}, .width = 1920, .height = 1080, .fps = 30},
                  got.frames(), got.stops());
    // Twenty pictures of a changing screen, however long a machine busy with other tests takes
    // to animate and grab them (the rate itself is a matter for the bench).
    const auto began = std::chrono::steady_clock::now();
    for (const auto end = began + 20s;
         got.times().size() < 20 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(10ms);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    stream->stop();

    // Never more than the rate asked for, and no bursts: a tick that a busy machine delayed is
    // caught up with the next one on time, so a pair may come close now and then, never a run.
    const auto times = got.times();
    EXPECT_GE(times.size(), 20u);
    EXPECT_LE(static_cast<double>(times.size()), 30 * elapsed + 2);
    std::size_t close = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_GT(times[i], times[i - 1]);
        close += times[i] - times[i - 1] <= 0.5 / 30;
    }
    EXPECT_LE(close, times.size() / 5) << "pictures came in bursts";
}

TEST(X11ScreenStream, StillSourceGivesItsFirstPictureAndThenNone) {
    TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    // The screen changes, but only outside the area that is streamed.
    TestWindow window({.x = 100, .y = 100, .width = 300, .height = 200});
    shownBounds(window);
    std::this_thread::sleep_for(100ms);
    Animation animation(window);

    Collected got;
    auto stream = makeX11ScreenStream();
    stream->start({.source = {1000, 500, 640, 480}, .width = 640, .height = 480, .fps = 60},
                  got.frames(), got.stops());
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(got.count(), 1u);

    // A change inside the area is seen again.
    TestWindow inside({.x = 1100, .y = 600, .width = 200, .height = 100, .colour = kRed});
    EXPECT_TRUE(waitUntil([&] { return got.count() > 1; }));

    // The stop takes one more picture of the still area, so that the stream lasts until then.
    std::this_thread::sleep_for(300ms);
    const std::size_t before = got.count();
    const double stopped = hostTimeSeconds();
    stream->stop();
    ASSERT_EQ(got.count(), before + 1);
    EXPECT_GE(got.times().back(), stopped);
    EXPECT_EQ(got.pixel(150, 150), kRed);
}

TEST(X11ScreenStream, WindowStreamShowsTheWholeWindowScaledAndFollowsItsSize) {
    TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    TestWindow window({.x = 200, .y = 200, .width = 400, .height = 300, .colour = kBlue});
    shownBounds(window);
    // Another window covers part of it: the window's own contents are still grabbed.
    TestWindow cover({.x = 300, .y = 250, .width = 400, .height = 300, .colour = kGreen});
    shownBounds(cover);

    Collected got;
    auto stream = makeX11ScreenStream();
    stream->start({.window = window.id(), .width = 200, .height = 150, .fps = 30}, got.frames(),
                  got.stops());
    ASSERT_TRUE(waitUntil([&] { return got.count() > 0; }));
    EXPECT_EQ(got.size(), std::make_pair(200, 150));
    for (auto [x, y] : {std::pair{0, 0}, {100, 75}, {199, 149}, {150, 100}})
        EXPECT_EQ(got.pixel(x, y), kBlue) << "at " << x << "," << y;

    window.resize(600, 200);
    window.fill(kRed);
    EXPECT_TRUE(waitUntil([&] { return got.pixel(100, 75) == kRed; }));
    EXPECT_EQ(got.size(), std::make_pair(200, 150));
    EXPECT_EQ(got.pixel(199, 149), kRed);

    // Hidden and shown again (as when minimised and restored): the window's new contents.
    window.unmap();
    window.sync();
    std::this_thread::sleep_for(100ms);
    window.map();
    window.fill(kGreen);
    EXPECT_TRUE(waitUntil([&] { return got.pixel(100, 75) == kGreen; }));
    stream->stop();
    EXPECT_TRUE(got.stopReasons().empty());
}

TEST(X11ScreenStream, ClosingTheWindowEndsTheStreamOnce) {
    TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    TestWindow window({.width = 300, .height = 200});
    shownBounds(window);
    Animation animation(window);

    Collected got;
    auto stream = makeX11ScreenStream();
    stream->start({.window = window.id(), .width = 300, .height = 200, .fps = 60}, got.frames(),
                  got.stops());
    ASSERT_TRUE(waitUntil([&] { return got.count() > 2; }));
    window.destroy();
    ASSERT_TRUE(waitUntil([&] { return !got.stopReasons().empty(); }));
    const std::size_t frames = got.count();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(got.stopReasons(), std::vector<std::string>{"the window was closed"});
    EXPECT_EQ(got.count(), frames);
    stream->stop();
}

// The X server this test's desktop started (a child of this process); 0 when there is none.
pid_t ownXServer() {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto close = line.rfind(')');
        const auto open = line.find('(');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == getpid() && line.substr(open + 1, close - open - 1) == "Xvfb")
            return std::stoi(line.substr(0, open));
    }
    return 0;
}

TEST(X11ScreenStream, LosingTheServerEndsTheStreamOnce) {
    TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    const pid_t server = ownXServer();
    ASSERT_NE(server, 0) << "the desktop's Xvfb is not a child of this process";
    // The test's own window keeps drawing while the server is killed, and a write to the dead
    // connection raises SIGPIPE in whichever thread makes it, ending the test before it can look.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);
    const std::unique_ptr<struct sigaction, void (*)(struct sigaction*)> restore(
        &before, [](struct sigaction* old) { ::sigaction(SIGPIPE, old, nullptr); });
    TestWindow window({.width = 300, .height = 200});
    shownBounds(window);
    Animation animation(window);

    Collected got;
    auto stream = makeX11ScreenStream();
    stream->start({.source = {0, 0, 1920, 1080}, .width = 960, .height = 540, .fps = 60},
                  got.frames(), got.stops());
    ASSERT_TRUE(waitUntil([&] { return got.count() > 2; }));
    ::kill(server, SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return !got.stopReasons().empty(); }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(got.stopReasons(),
              std::vector<std::string>{"the connection to the X server was lost"});
    stream->stop();
}

TEST(X11ScreenStream, NoHandlerRunsOnceStopReturns) {
    TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    TestWindow window({.width = 300, .height = 200});
    shownBounds(window);
    Animation animation(window);
    const ScreenStreamConfig config{.source = {0, 0, 1920, 1080}, .width = 1920, .height = 1080};

    Collected got;
    auto stream = makeX11ScreenStream();
    stream->start(config, got.frames(), got.stops());
    ASSERT_TRUE(waitUntil([&] { return got.count() > 3; }));
    stream->stop();
    const std::size_t frames = got.count();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(got.count(), frames);
    stream->stop();

    // Stopped from its own handler, and started again afterwards.
    std::atomic<int> calls{0};
    stream->start(
        config,
        [&](const ScreenFrame&) {
            ++calls;
            stream->stop();
        },
        nullptr);
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(calls, 1);
    Collected again;
    stream->start(config, again.frames(), again.stops());
    EXPECT_TRUE(waitUntil([&] { return again.count() > 1; }));
    stream.reset();  // stops
    EXPECT_TRUE(again.stopReasons().empty());
}

TEST(X11ScreenStream, StartFailsNamingWhatFailed) {
    TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    TestWindow unmapped({.width = 100, .height = 100});
    shownBounds(unmapped);
    unmapped.unmap();
    unmapped.sync();
    char unmappedId[16];
    std::snprintf(unmappedId, sizeof unmappedId, "0x%x", unmapped.id());

    struct Case {
        ScreenStreamConfig config;
        std::string message;
    };
    const Case cases[] = {
        {{.window = 0x7fffffu, .width = 100, .height = 100}, "window 0x7fffff does not exist"},
        {{.window = unmapped.id(), .width = 100, .height = 100},
         "window " + std::string(unmappedId) + " is not on screen"},
        {{.source = {1800, 0, 640, 480}, .width = 640, .height = 480},
         "the area 640x480+1800+0 is not within the screen (1920x1080)"},
        {{.source = {0, 0, 640, 480}, .width = 0, .height = 480}, "the picture size 0x480"},
    };
    for (const Case& c : cases) {
        auto stream = makeX11ScreenStream();
        try {
            stream->start(
                c.config, [](const ScreenFrame&) {}, nullptr);
            ADD_FAILURE() << "started: " << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        stream->stop();
    }

    const std::string display = desktop.display();
    setenv("DISPLAY", ":65000", 1);
    auto stream = makeX11ScreenStream();
    EXPECT_THROW(stream->start(
                     {.source = {0, 0, 64, 64}, .width = 64, .height = 64},
                     [](const ScreenFrame&) {}, nullptr),
                 std::runtime_error);
    setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
}  // namespace mirvo::platform
