// GlobalHotkey on Qt's own X connection under a private Xvfb, pressed with xdotool as a user's
// keys would come, with another X client beside it as another application would be.
#include "app/model/settings/GlobalHotkey.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "app/model/settings/GlobalHotkeyService.h"
#include "app/model/settings/HotkeyBindings.h"
#include "app/model/tests/FakeHotkeySystem.h"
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

// What a test needs beside the X server that the desktop lacks, empty when nothing.
std::string missingTools(const TestDesktop& desktop, std::initializer_list<const char*> tools) {
    std::string missing;
    for (const char* tool : tools)
        if (desktop.run(std::string("command -v ") + tool + " >/dev/null") != 0)
            missing += (missing.empty() ? "" : ", ") + std::string(tool);
    return missing;
}

// A Qt application of this process on the given platform plugin, for one test.
struct TestApplication {
    explicit TestApplication(const char* platformName) : platform(platformName) {}
    ScopedPlatform platform;
    int argc = 1;
    char name[16] = "mirvo_app_tests";
    char* argv[2] = {name, nullptr};
    QGuiApplication gui{argc, argv};
};

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

TEST(GlobalHotkey, APressOfTheGrabbedKeysRunsItsCallbackOnceOnTheGuiThread) {
    TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    if (const auto missing = missingTools(desktop, {"xdotool"}); !missing.empty())
        GTEST_SKIP() << "missing: " << missing;
    // The server repeats a held key after 100 ms, 50 times a second.
    ASSERT_EQ(desktop.run("xset r rate 100 50"), 0);
    const TestApplication application("xcb");

    int presses = 0;
    auto record = hotkey(kCtrlAltR, [&] {
        ++presses;
        EXPECT_EQ(QThread::currentThread(), application.gui.thread());
    });
    ASSERT_TRUE(record->registered());

    const struct {
        const char* label;
        const char* command;
        int presses;
    } cases[] = {
        {"a press", "xdotool key ctrl+alt+r", 1},
        {"with Num Lock on", "xdotool key Num_Lock key ctrl+alt+r key Num_Lock", 1},
        {"with Caps Lock on", "xdotool key Caps_Lock key ctrl+alt+r key Caps_Lock", 1},
        {"with both locks on",
         "xdotool key Caps_Lock key Num_Lock key ctrl+alt+r key Num_Lock key Caps_Lock", 1},
        {"held", "xdotool keydown ctrl+alt+r sleep 0.4 keyup r keyup ctrl+alt", 1},
        // Some 70 repeats at this rate.
        {"held 1.5 s", "xdotool keydown ctrl+alt+r sleep 1.5 keyup r keyup ctrl+alt", 1},
        {"pressed twice", "xdotool key ctrl+alt+r sleep 0.2 key ctrl+alt+r", 2},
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
    const TestApplication application("xcb");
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

// A new keymap that puts the key elsewhere: the hot key follows it, whichever way the keymap
// changed (a core mapping change, a whole new keyboard description).
TEST(GlobalHotkey, AKeymapChangeMovesTheGrab) {
    TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    if (const auto missing = missingTools(desktop, {"xdotool", "xmodmap", "setxkbmap"});
        !missing.empty())
        GTEST_SKIP() << "missing: " << missing;
    const TestApplication application("xcb");

    int presses = 0;
    const KeyCombo ctrlAltZ("z", true, false, true, false);
    const auto record = hotkey(kCtrlAltR, [&] { ++presses; });
    const auto z = hotkey(ctrlAltZ, [&] { ++presses; });
    ASSERT_TRUE(record->registered());
    ASSERT_TRUE(z->registered());

    const struct {
        const char* label;
        const char* change;
        const char* press;
    } cases[] = {
        {"r and x swap keys",
         "R=$(xmodmap -pke | awk '$4==\"r\"{print $2; exit}'); "
         "X=$(xmodmap -pke | awk '$4==\"x\"{print $2; exit}'); "
         "xmodmap -e \"keycode $R = x X\" -e \"keycode $X = r R\"",
         "xdotool key ctrl+alt+r"},
        // The German layout has Z where the US one has Y.
        {"another layout", "setxkbmap de", "xdotool key ctrl+alt+z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        presses = 0;
        ASSERT_EQ(desktop.run(c.change), 0);
        settle();
        // The grab moves once the change has been heard, which a loaded machine may take a while
        // to do: a press before that reaches nothing, so pressing again until one lands counts
        // each landed press once.
        bool landed = false;
        for (int attempt = 0; attempt < 5 && !landed; ++attempt) {
            ASSERT_EQ(desktop.run(c.press), 0);
            landed = waitUntil([&] { return presses >= 1; });
        }
        EXPECT_TRUE(landed);
        settle();
        EXPECT_EQ(presses, 1);
    }
}

// The model's service with the real hot keys: what the user rebinds and what another
// application holds.
TEST(GlobalHotkey, TheServiceGivesAReplacedCombinationBackAndNamesATakenOne) {
    TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    if (const auto missing = missingTools(desktop, {"xdotool"}); !missing.empty())
        GTEST_SKIP() << "missing: " << missing;
    const TestApplication application("xcb");

    int recordings = 0, panels = 0;
    GlobalHotkeyService service(
        std::make_unique<testing::CountingHotkeyActions>(recordings, panels));
    service.registerHotkeys({});
    ASSERT_TRUE(service.recordingHotkeyRegistered());
    AppSettings rebound;
    rebound.shortcuts["toggleRecording"] = KeyCombo("r", false, true, true, false);  // Shift+Alt+R
    service.registerHotkeys(rebound);
    ASSERT_TRUE(service.recordingHotkeyRegistered());

    ASSERT_EQ(desktop.run("xdotool key ctrl+alt+r"), 0);
    settle();
    EXPECT_EQ(recordings, 0);
    ASSERT_EQ(desktop.run("xdotool key shift+alt+r"), 0);
    EXPECT_TRUE(waitUntil([&] { return recordings == 1; }));
    EXPECT_EQ(panels, 0);

    // Another client takes Ctrl+Alt+R first; going back to it is refused, and named.
    const std::unique_ptr<xcb_connection_t, Disconnect> other(xcb_connect(nullptr, nullptr));
    ASSERT_FALSE(xcb_connection_has_error(other.get()));
    const platform::X11KeyGrab held(other.get(), *kCtrlAltR.platformKeyCode(),
                                    kCtrlAltR.platformModifiers());
    ASSERT_TRUE(held.grabbed());
    service.registerHotkeys({});
    EXPECT_FALSE(service.recordingHotkeyRegistered());
    EXPECT_TRUE(service.panelHotkeyRegistered());
    EXPECT_EQ(HotkeyBindings::hotkeyLabel({}, ShortcutAction::toggleRecording).toStdString(),
              "Ctrl+Alt+R (record)");
}

// Keys of other keyboards, recorded from the layout in force, are grabbed where that layout has
// them: pressing what the labels show runs the command.
TEST(GlobalHotkey, TheServiceGrabsAKeyBeyondTheTableInTheLayoutInForce) {
    TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    if (const auto missing = missingTools(desktop, {"xdotool", "setxkbmap"}); !missing.empty())
        GTEST_SKIP() << "missing: " << missing;
    const TestApplication application("xcb");

    int recordings = 0, panels = 0;
    GlobalHotkeyService service(
        std::make_unique<testing::CountingHotkeyActions>(recordings, panels));
    const struct {
        const char* layout;
        const char* key;    // as the recorder stores it
        const char* press;  // the keys xdotool presses
        const char* label;
    } cases[] = {
        {"de", "\u00fc", "ctrl+alt+udiaeresis", "Ctrl+Alt+\u00dc (record)"},
        {"de", "\u00df", "ctrl+alt+ssharp", "Ctrl+Alt+\u00df (record)"},
        {"ru", "\u0436", "ctrl+alt+Cyrillic_zhe", "Ctrl+Alt+\u0416 (record)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_EQ(desktop.run(std::string("setxkbmap ") + c.layout), 0);
        settle();
        AppSettings settings;
        settings.shortcuts["toggleRecording"] = KeyCombo(c.key, true, false, true, false);
        service.registerHotkeys(settings);
        ASSERT_TRUE(service.recordingHotkeyRegistered());
        EXPECT_EQ(
            HotkeyBindings::hotkeyLabel(settings, ShortcutAction::toggleRecording).toStdString(),
            c.label);
        recordings = 0;
        // The default combination is free again: only the bound key reaches the command.
        ASSERT_EQ(desktop.run("xdotool key ctrl+alt+r"), 0);
        settle();
        EXPECT_EQ(recordings, 0);
        ASSERT_EQ(desktop.run(std::string("xdotool key ") + c.press), 0);
        EXPECT_TRUE(waitUntil([&] { return recordings == 1; }));
    }
    EXPECT_EQ(panels, 0);
}

TEST(GlobalHotkey, WithoutAnXConnectionNothingIsRegistered) {
    const TestApplication application("offscreen");
    EXPECT_FALSE(hotkey(kCtrlAltR, [] {})->registered());
}

}  // namespace
}  // namespace mirvo::app
