// The event logger over the real X11 listener under a private Xvfb: clicks and keys that xdotool
// injects come out as the edit's events, and the pointer is sampled at its full rate.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "capture/EventLogger.h"
#include "platform/HostClock.h"
#include "platform/tests/TestDesktop.h"
#include "platform/x11/X11InputListener.h"

namespace mirvo {
namespace {

using namespace std::chrono_literals;

TEST(EventLoggerX11, LogsXdotoolClicksAndKeysAndSamplesThePointer) {
    testing::TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    ASSERT_EQ(desktop.run("xdotool mousemove --sync 400 300"), 0);
    EventLogger logger(platform::makeX11InputListener());
    const double started = platform::hostTimeSeconds();
    ASSERT_TRUE(logger.start());
    ASSERT_EQ(desktop.run("xdotool click 1 key x click 3 mousemove 500 350"), 0);
    std::this_thread::sleep_until(
        std::chrono::steady_clock::now() +
        std::chrono::duration<double>(started + 1.4 - platform::hostTimeSeconds()));
    logger.stop();
    EXPECT_FALSE(logger.listenerLost());

    std::vector<InputEvent> actions;
    int samples = 0;
    for (const InputEvent& e : logger.events()) {
        if (e.kind != EventKind::move)
            actions.push_back(e);
        else if (e.t >= 0.2 && e.t < 1.2)
            ++samples;
    }
    ASSERT_EQ(actions.size(), 4u);
    EXPECT_EQ(actions[0].kind, EventKind::click);
    EXPECT_EQ(actions[0].button, 0);
    EXPECT_EQ(actions[0].pos, (Vec2{400, 300}));
    EXPECT_EQ(actions[1].kind, EventKind::mouseUp);
    EXPECT_EQ(actions[1].pos, (Vec2{400, 300}));
    EXPECT_EQ(actions[2].kind, EventKind::keyDown);
    EXPECT_EQ(actions[2].key.value_or("").rfind("kc:", 0), 0u);
    EXPECT_NE(actions[2].key, "kc:0");
    EXPECT_EQ(actions[3].kind, EventKind::click);
    EXPECT_EQ(actions[3].button, 1);
    for (std::size_t i = 1; i < actions.size(); ++i) EXPECT_LE(actions[i - 1].t, actions[i].t);
    // The poll runs at 120 Hz; a loaded machine may delay turns, and lose some beyond a short
    // stall.
    EXPECT_GE(samples, 90);
    EXPECT_LE(samples, 130);
    EXPECT_EQ(logger.events().back().pos, (Vec2{500, 350}));
}

}  // namespace
}  // namespace mirvo
