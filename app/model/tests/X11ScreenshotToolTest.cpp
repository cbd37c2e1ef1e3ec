// The X11 screenshot tool on a private Xvfb with openbox: a display, an area reaching beyond the
// root and a covered window come back at their sizes; a gone window and a session without an X
// server say why; no answer comes within the call.
#include "app/model/X11ScreenshotTool.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/tests/TestDesktop.h"
#include "platform/tests/TestWindow.h"
#include "platform/x11/X11DisplayServer.h"

namespace mirvo::app {
namespace {

using mirvo::testing::TestDesktop;
using mirvo::testing::TestWindow;
using namespace std::chrono_literals;

struct ShotApp {
    int argc = 1;
    char name[16] = "screenshots";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
};

// Captures `target` and waits for the answer, which must not come within the call.
ScreenshotOutcome captured(ScreenshotTool& tool, const capture::CaptureTarget& target) {
    std::optional<ScreenshotOutcome> outcome;
    tool.capture(target, [&](ScreenshotOutcome o) { outcome = std::move(o); });
    EXPECT_FALSE(outcome) << "answered within the call";
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!outcome && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return outcome.value_or(ScreenshotOutcome{std::nullopt, "no answer"});
}

TEST(X11ScreenshotTool, CapturesDisplaysAreasAndWindowsAndSaysWhyNot) {
    TestDesktop desktop({.width = 1280, .height = 800});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    ShotApp app;
    std::unique_ptr<platform::DisplayServer> server = platform::connectX11DisplayServer();
    X11ScreenshotTool tool([&] { return server.get(); });

    TestWindow red({.x = 100, .y = 100, .width = 400, .height = 300, .colour = 0xff0000});
    TestWindow green({.x = 300, .y = 200, .width = 300, .height = 200, .colour = 0x00ff00});
    ASSERT_TRUE(red.waitManaged());
    ASSERT_TRUE(green.waitManaged());

    const ScreenshotOutcome screen = captured(tool, capture::CaptureTarget::display());
    ASSERT_TRUE(screen.shot) << screen.error.toStdString();
    EXPECT_EQ(screen.shot->image.size(), QSize(1280, 800));
    EXPECT_EQ(screen.shot->scale, 1.0);

    // Beyond the root's right edge the picture is black; inside it shows the screen.
    const ScreenshotOutcome area =
        captured(tool, capture::CaptureTarget::area(1200.5, 700, 160, 50));
    ASSERT_TRUE(area.shot) << area.error.toStdString();
    EXPECT_EQ(area.shot->image.size(), QSize(161, 50));
    EXPECT_EQ(QColor(area.shot->image.pixel(150, 25)), QColor(Qt::black));

    // The window's own picture, also where the green one covers it.
    const ScreenshotOutcome window = captured(tool, capture::CaptureTarget::window(red.id()));
    ASSERT_TRUE(window.shot) << window.error.toStdString();
    EXPECT_EQ(window.shot->image.size(), QSize(400, 300));
    EXPECT_EQ(QColor(window.shot->image.pixel(350, 250)), QColor(Qt::red));

    const std::uint32_t goneID = green.id();
    green.destroy();
    const ScreenshotOutcome gone = captured(tool, capture::CaptureTarget::window(goneID));
    EXPECT_FALSE(gone.shot);
    EXPECT_EQ(gone.error, "The window is no longer on screen.");
}

TEST(X11ScreenshotTool, WithoutAnXServerNoDisplayIsAvailable) {
    ShotApp app;
    X11ScreenshotTool tool([] { return nullptr; });
    const ScreenshotOutcome outcome = captured(tool, capture::CaptureTarget::display());
    EXPECT_FALSE(outcome.shot);
    EXPECT_EQ(outcome.error, "No display is available to capture.");
}

}  // namespace
}  // namespace mirvo::app
