// GlobalHotkey on Qt's own X connection under a private Xvfb, pressed with xdotool as a user's
// keys would come, with another X client beside it as another application would be.
#include "app/model/GlobalHotkey.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/KeyCombo.h"
#include "platform/tests/TestDesktop.h"
#include "platform/x11/X11KeyGrab.h"

namespace mirvo::app {
namespace {

using mirvo::testing::TestDesktop;
using namespace std::chrono_literals;

const KeyCombo kCtrlAltR("r", true, false, true, false);
const KeyCombo kCtrlAlt5("5", true, false, true, false);

std::unique_ptr<GlobalHotkey> hotkey(const KeyCombo& combo, std::function<void()> press) {
    return std::make_unique<GlobalHotkey>(*combo.platformKeyCode(), combo.platformModifiers(),
                                          std::move(press));
}

// Runs the event loop until `done` or a few seconds passed.
bool waitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// Every event the server sent before a round trip on Qt's connection has been handled.
void settle() {
    QGuiApplication::sync();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The process's platform plugin for one test: the other tests of this executable run offscreen.
class ScopedPlatform {
  public:
    explicit ScopedPlatform(const char* name) {
        if (const char* old = std::getenv("QT_QPA_PLATFORM")) m_old = old;
        ::setenv("QT_QPA_PLATFORM", name, 1);
    }
    ~ScopedPlatform() {
        if (m_old)
            ::setenv("QT_QPA_PLATFORM", m_old->c_str(), 1);
        else
            ::unsetenv("QT_QPA_PLATFORM");
    }
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;

  private:
    std::optional<std::string> m_old;
};

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

TEST(GlobalHotkey, APressOfTheGrabbedKeysRunsItsCallbackOnceOnTheGuiThread) {
    TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    // The server repeats a held key after 100 ms, 50 times a second.
    ASSERT_EQ(desktop.run("xset r rate 100 50"), 0);
    const ScopedPlatform platform("xcb");
    int argc = 1;
    char name[] = "mirvo_app_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);

    int presses = 0;
    auto record = hotkey(kCtrlAltR, [&] {
        ++presses;
        EXPECT_EQ(QThread::currentThread(), application.thread());
    });
    ASSERT_TRUE(record->registered());

    const struct {
        const char* label;
        const char* command;
        int presses;
    } cases[] = {
        {"a press", "xdotool key ctrl+alt+r", 1},
        {"with Num Lock on", "xdotool key Num_Lock key ctrl+alt+r key Num_Lock", 1},
        {"held", "xdotool keydown ctrl+alt+r sleep 0.4 keyup r keyup ctrl+alt", 1},
        {"another combination", "xdotool key ctrl+r", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        presses = 0;
        ASSERT_EQ(desktop.run(c.command), 0);
        if (c.presses > 0) {
            EXPECT_TRUE(waitUntil([&] { return presses >= c.presses; }));
        }
        settle();
        EXPECT_EQ(presses, c.presses);
    }

    // A callback may drop its own hot key: it runs after the filter is done with the hot keys.
    presses = 0;
    record = hotkey(kCtrlAlt5, [&] {
        ++presses;
        record.reset();
    });
    ASSERT_TRUE(record->registered());
    ASSERT_EQ(desktop.run("xdotool key ctrl+alt+5"), 0);
    EXPECT_TRUE(waitUntil([&] { return presses == 1; }));
    EXPECT_FALSE(record);
    ASSERT_EQ(desktop.run("xdotool key ctrl+alt+5"), 0);
    settle();
    EXPECT_EQ(presses, 1);
}

TEST(GlobalHotkey, AKeyHeldElsewhereIsNotRegisteredAndADroppedOneIsFree) {
    TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    const ScopedPlatform platform("xcb");
    int argc = 1;
    char name[] = "mirvo_app_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    const std::unique_ptr<xcb_connection_t, Disconnect> other(xcb_connect(nullptr, nullptr));
    ASSERT_FALSE(xcb_connection_has_error(other.get()));

    const platform::X11KeyGrab held(other.get(), *kCtrlAlt5.platformKeyCode(),
                                    kCtrlAlt5.platformModifiers());
    ASSERT_TRUE(held.grabbed());
    const auto refused = hotkey(kCtrlAlt5, [] {});
    EXPECT_FALSE(refused->registered());

    auto record = hotkey(kCtrlAltR, [] {});
    EXPECT_TRUE(record->registered());
    // This process holds it already: a second one would never see a press.
    EXPECT_FALSE(hotkey(kCtrlAltR, [] {})->registered());
    EXPECT_GT(record->id(), refused->id());

    record.reset();
    settle();
    const platform::X11KeyGrab after(other.get(), *kCtrlAltR.platformKeyCode(),
                                     kCtrlAltR.platformModifiers());
    EXPECT_TRUE(after.grabbed());
}

TEST(GlobalHotkey, WithoutAnXConnectionNothingIsRegistered) {
    const ScopedPlatform platform("offscreen");
    int argc = 1;
    char name[] = "mirvo_app_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    EXPECT_FALSE(hotkey(kCtrlAltR, [] {})->registered());
}

}  // namespace
}  // namespace mirvo::app
