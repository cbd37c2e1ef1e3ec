// The X11 screenshot tool on private X servers: a window painting a pattern comes back pixel for
// pixel, without the pointer, as an area, a window, a display and a screen (Xvfb with openbox); on
// two screens of different scales (Xorg's dummy driver) an area is taken for the display holding
// its centre and `display` for the one under the pointer; a gone window, a server without displays
// and a session without one say why; no answer comes within the call, and the event loop goes on
// while a grab waits.
#include "app/model/capture/X11ScreenshotTool.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/tests/ScopedEnv.h"
#include "platform/tests/ShownBounds.h"
#include "platform/tests/TestDesktop.h"
#include "platform/tests/TestPattern.h"
#include "platform/tests/TestWindow.h"
#include "platform/x11/X11DisplayServer.h"

namespace mirvo::app {
namespace {

using capture::CaptureTarget;
using mirvo::testing::paintPattern;
using mirvo::testing::patternMismatches;
using mirvo::testing::ScopedEnv;
using mirvo::testing::shownBounds;
using mirvo::testing::TestDesktop;
using mirvo::testing::TestWindow;
using platform::PixelRect;
using namespace std::chrono_literals;

// A Qt application on the test's X server, with its screens (and their scales) as the app sees
// them; `scales` is QT_SCREEN_SCALE_FACTORS.
struct ShotGuiApp {
    explicit ShotGuiApp(const char* scales = "")
        : scaleFactors("QT_SCREEN_SCALE_FACTORS", scales) {}
    ScopedEnv platform{"QT_QPA_PLATFORM", "xcb"};
    ScopedEnv scaleFactors;
    int argc = 1;
    char name[16] = "screenshots";
    char* argv[2] = {name, nullptr};
    QGuiApplication app{argc, argv};
};

struct ShotCoreApp {
    int argc = 1;
    char name[16] = "screenshots";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
};

// Captures `target` and waits for the answer, which must not come within the call.
ScreenshotOutcome captured(ScreenshotTool& tool, const CaptureTarget& target) {
    std::optional<ScreenshotOutcome> outcome;
    tool.capture(target, [&](ScreenshotOutcome o) { outcome = std::move(o); });
    EXPECT_FALSE(outcome) << "answered within the call";
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!outcome && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return outcome.value_or(ScreenshotOutcome{std::nullopt, "no answer"});
}

// A shown window painting the pattern, and where its client area is.
struct PatternWindow {
    explicit PatternWindow(const TestWindow::Options& options)
        : window(options), bounds(shownBounds(window)) {
        paintPattern(window.id(), options.width, options.height);
    }
    TestWindow window;
    PixelRect bounds;
};

// What one capture should give: the picture's size and scale, and where the window's top-left
// corner is in it (every pixel of the window that the picture holds is compared).
struct ShotCase {
    const char* name;
    CaptureTarget target;
    QSize size;
    double scale;
    QPoint windowAt;
};

std::string sizeText(QSize size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

void expectShot(ScreenshotTool& tool, const ShotCase& c, const PixelRect& window) {
    SCOPED_TRACE(c.name);
    const ScreenshotOutcome outcome = captured(tool, c.target);
    ASSERT_TRUE(outcome.shot) << outcome.error.toStdString();
    EXPECT_EQ(sizeText(outcome.shot->image.size()), sizeText(c.size));
    EXPECT_EQ(outcome.shot->scale, c.scale);
    QPoint first;
    EXPECT_EQ(
        patternMismatches(outcome.shot->image, c.windowAt, window.width, window.height, &first), 0)
        << "first wrong pixel at " << first.x() << "," << first.y() << " of the window";
}

// Moves the pointer and waits until the server has it there.
bool movePointer(const TestDesktop& desktop, platform::DisplayServer& server, int x, int y) {
    if (desktop.run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)) != 0)
        return false;
    return mirvo::testing::waitUntil([&] {
        const auto p = server.pointerPosition();
        return p && p->x == x && p->y == y;
    });
}

// The root split into two displays, the right one the main display: which one a screen target
// whose display is gone falls back to shows.
struct SplitRootDisplayServer final : platform::DisplayServer {
    std::vector<platform::DisplayInfo> displays() override {
        return {{7, {0, 0, 640, 800}, false}, {9, {640, 0, 640, 800}, true}};
    }
    std::vector<platform::WindowInfo> windows() override { return {}; }
    std::optional<PixelRect> windowBounds(std::uint32_t) override { return std::nullopt; }
    std::optional<std::string> activeApplicationName() override { return std::nullopt; }
    std::optional<platform::PointerPosition> pointerPosition() override { return std::nullopt; }
};

TEST(X11ScreenshotTool, TakesAWindowsPixelsExactlyWithoutThePointerWhateverTheTarget) {
    TestDesktop desktop({.width = 1280, .height = 800});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    if (desktop.run("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is missing";
    ShotGuiApp app;
    std::unique_ptr<platform::DisplayServer> server = platform::connectX11DisplayServer();
    X11ScreenshotTool tool([&] { return server.get(); });
    const PatternWindow shown({.x = 200, .y = 150, .width = 300, .height = 200});
    const PixelRect& w = shown.bounds;
    ASSERT_EQ(sizeText({w.width, w.height}), "300x200");
    // The pointer over the window: a picture with it would not match the pattern.
    ASSERT_TRUE(movePointer(desktop, *server, w.x + 150, w.y + 100));
    const std::uint32_t displayID = server->displays().at(0).id;

    const QSize root(1280, 800);
    const ShotCase cases[] = {
        {"area on the window", CaptureTarget::area(w.x, w.y, w.width, w.height), {300, 200}, 1, {}},
        // From the pixel holding the corner, as many whole pixels as the area is wide and high.
        {"area of fractions around the window",
         CaptureTarget::area(w.x - 10.5, w.y - 20.75, w.width + 20.9, w.height + 40.2),
         {320, 240},
         1,
         {11, 21}},
        {"window", CaptureTarget::window(shown.window.id()), {300, 200}, 1, {}},
        {"display under the pointer", CaptureTarget::display(), root, 1, {w.x, w.y}},
        {"screen", CaptureTarget::screen(displayID), root, 1, {w.x, w.y}},
        {"screen no display has", CaptureTarget::screen(displayID + 1000), root, 1, {w.x, w.y}},
    };
    for (const ShotCase& c : cases) expectShot(tool, c, w);

    // Beyond the root's right edge the picture is black, whole columns counted by truncation.
    const ScreenshotOutcome edge = captured(tool, CaptureTarget::area(1200.5, 700, 160.0, 50));
    ASSERT_TRUE(edge.shot) << edge.error.toStdString();
    EXPECT_EQ(sizeText(edge.shot->image.size()), "160x50");
    int notBlack = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 80; x < 160; ++x) notBlack += edge.shot->image.pixel(x, y) != 0xff000000u;
    EXPECT_EQ(notBlack, 0);

    // A screen that is gone gives the first display, not the main one.
    SplitRootDisplayServer split;
    X11ScreenshotTool splitTool([&] { return &split; });
    expectShot(splitTool, {"first display", CaptureTarget::screen(42), {640, 800}, 1, {w.x, w.y}},
               w);
}

// A window grab waits for the window's client to repaint what another window covered (up to 0.6 s
// without a compositing manager; this client never repaints): the event loop goes on meanwhile.
TEST(X11ScreenshotTool, TheEventLoopGoesOnWhileAWindowIsGrabbed) {
    TestDesktop desktop({.width = 640, .height = 480});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    ShotGuiApp app;
    std::unique_ptr<platform::DisplayServer> server = platform::connectX11DisplayServer();
    X11ScreenshotTool tool([&] { return server.get(); });
    const PatternWindow covered({.x = 100, .y = 100, .width = 200, .height = 150});
    TestWindow cover({.x = 150, .y = 120, .width = 200, .height = 150});
    shownBounds(cover);

    bool loopRan = false;
    std::optional<ScreenshotOutcome> outcome;
    tool.capture(CaptureTarget::window(covered.window.id()), [&](ScreenshotOutcome o) {
        EXPECT_TRUE(loopRan) << "the grab held the event loop";
        outcome = std::move(o);
    });
    QTimer::singleShot(0, [&] { loopRan = true; });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!outcome && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(outcome) << "no answer";
    ASSERT_TRUE(outcome->shot) << outcome->error.toStdString();
    EXPECT_EQ(sizeText(outcome->shot->image.size()), "200x150");
}

// A display server that lists no display at all.
struct NoMonitorDisplayServer final : platform::DisplayServer {
    std::vector<platform::DisplayInfo> displays() override { return {}; }
    std::vector<platform::WindowInfo> windows() override { return {}; }
    std::optional<PixelRect> windowBounds(std::uint32_t) override { return PixelRect{0, 0, 9, 9}; }
    std::optional<std::string> activeApplicationName() override { return std::nullopt; }
    std::optional<platform::PointerPosition> pointerPosition() override { return std::nullopt; }
};

TEST(X11ScreenshotTool, SaysWhyWhenThereIsNoDisplayOrNoSuchWindow) {
    ShotCoreApp app;
    const std::string noDisplay = "No display is available to capture.";
    const std::string windowGone = "The window is no longer on screen.";
    NoMonitorDisplayServer none;
    X11ScreenshotTool noMonitor([&] { return &none; });
    X11ScreenshotTool noServer([] { return nullptr; });
    for (const CaptureTarget& target :
         {CaptureTarget::display(), CaptureTarget::screen(1), CaptureTarget::area(0, 0, 50, 50),
          CaptureTarget::window(1)}) {
        for (ScreenshotTool* tool : {&noMonitor, &noServer}) {
            const ScreenshotOutcome outcome = captured(*tool, target);
            EXPECT_FALSE(outcome.shot);
            EXPECT_EQ(outcome.error.toStdString(), noDisplay);
        }
    }

    TestDesktop desktop({.width = 640, .height = 480});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    std::unique_ptr<platform::DisplayServer> server = platform::connectX11DisplayServer();
    X11ScreenshotTool tool([&] { return server.get(); });
    TestWindow closed({.x = 10, .y = 10});
    shownBounds(closed);
    const std::uint32_t closedID = closed.id();
    closed.destroy();
    closed.sync();
    for (const std::uint32_t id : {closedID, 0x3fffff1u}) {
        const ScreenshotOutcome outcome = captured(tool, CaptureTarget::window(id));
        EXPECT_FALSE(outcome.shot);
        EXPECT_EQ(outcome.error.toStdString(), windowGone);
    }
}

// The primary display DUMMY0, 1920x1080 at (0, 1024), at scale 1, and DUMMY1, 1280x1024 at
// (300, 0) above it, at scale 2.
TEST(X11ScreenshotToolOnTwoScreens, TakesAnAreaForItsCentresDisplayAndDisplayForThePointers) {
    TestDesktop desktop({.twoScreens = true});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    if (desktop.run("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is missing";
    ShotGuiApp app("DUMMY0=1;DUMMY1=2");
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    std::unique_ptr<platform::DisplayServer> server = platform::connectX11DisplayServer();
    X11ScreenshotTool tool([&] { return server.get(); });
    std::uint32_t upperID = 0;
    for (const platform::DisplayInfo& d : server->displays())
        if (d.bounds == PixelRect{300, 0, 1280, 1024}) upperID = d.id;
    ASSERT_NE(upperID, 0u);

    // Across the edge between the two displays, at y 1024.
    const PatternWindow across({.x = 500, .y = 960, .width = 300, .height = 120});
    const PixelRect& w = across.bounds;
    ASSERT_TRUE(w.y < 1024 && w.y + w.height > 1024) << w.y << "+" << w.height;
    const PatternWindow upper({.x = 400, .y = 100, .width = 200, .height = 150});
    const PixelRect& u = upper.bounds;

    // Two areas around the window, one centred at y 1000 (on DUMMY1), one at y 1060 (DUMMY0);
    // neither is cut to its display.
    const int upperBottom = w.y + w.height + 10, upperTop = 2000 - upperBottom;
    const int lowerTop = w.y - 10, lowerBottom = 2120 - lowerTop;
    ASSERT_LE(upperTop, w.y);
    ASSERT_GE(lowerBottom, w.y + w.height);
    const int left = w.x - 20, width = w.width + 40;
    const ShotCase areas[] = {
        {"area centred on the upper display",
         CaptureTarget::area(left, upperTop, width, upperBottom - upperTop),
         {width, upperBottom - upperTop},
         2,
         {20, w.y - upperTop}},
        {"area centred on the primary display",
         CaptureTarget::area(left, lowerTop, width, lowerBottom - lowerTop),
         {width, lowerBottom - lowerTop},
         1,
         {20, 10}},
        // A window's scale is that of the display holding its centre.
        {"window across both, centred on the primary",
         CaptureTarget::window(across.window.id()),
         {w.width, w.height},
         1,
         {}},
        {"screen by id", CaptureTarget::screen(upperID), {1280, 1024}, 2, {w.x - 300, w.y}},
    };
    for (const ShotCase& c : areas) expectShot(tool, c, w);
    expectShot(tool,
               {"window on the upper display",
                CaptureTarget::window(upper.window.id()),
                {u.width, u.height},
                2,
                {}},
               u);

    // `display` is the display under the pointer, here each time over the window.
    struct PointerCase {
        ShotCase shot;
        QPoint pointer;
    };
    const PointerCase pointers[] = {
        {{"pointer on the upper display",
          CaptureTarget::display(),
          {1280, 1024},
          2,
          {w.x - 300, w.y}},
         {w.x + 50, 1010}},
        {{"pointer on the primary display",
          CaptureTarget::display(),
          {1920, 1080},
          1,
          {w.x, w.y - 1024}},
         {w.x + 50, 1040}},
    };
    for (const PointerCase& c : pointers) {
        ASSERT_TRUE(movePointer(desktop, *server, c.pointer.x(), c.pointer.y()));
        expectShot(tool, c.shot, w);
    }
}

}  // namespace
}  // namespace mirvo::app
