// Key grabs under a private Xvfb, pressed through XTEST with xdotool as a user's keys would come:
// what fires, in which lock states, how often while the key is held, and who holds the key when.
#include "platform/x11/X11KeyGrab.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/tests/TestDesktop.h"

namespace mirvo::platform {
namespace {

using mirvo::testing::TestDesktop;
using Meaning = X11KeyGrab::Meaning;
using namespace std::chrono_literals;

constexpr std::uint32_t kControl = 0x4, kMod1 = 0x8;

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// A client of the test desktop of its own, as another application would be.
Connection connect() {
    Connection c(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(c.get()))
        ADD_FAILURE() << "cannot connect to " << std::getenv("DISPLAY");
    return c;
}

struct Seen {
    int presses = 0;
    int held = 0;
    int keyPresses = 0;  // every key press event of the grab's key, repeats included
    bool released = false;
};

// Hands the connection's events to the grab. The xdotool run that made them has ended, and its
// requests were done before it closed its display; a round trip of ours then comes back after
// every event they caused. A release not yet seen is waited for a few seconds at most, when the
// grab's key was pressed at all.
Seen pump(xcb_connection_t* c, X11KeyGrab& grab, bool pressed = true) {
    Seen seen;
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const std::uint8_t type = e->response_type & 0x7f;
            const Meaning meaning = grab.handle(e);
            if (meaning == Meaning::press) ++seen.presses;
            if (meaning == Meaning::held) ++seen.held;
            if (meaning != Meaning::unrelated && type == XCB_KEY_PRESS) ++seen.keyPresses;
            if (meaning == Meaning::held && type == XCB_KEY_RELEASE) seen.released = true;
            free(e);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (seen.released || !pressed || left <= 0ms) return seen;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
    }
}

TEST(X11KeyGrab, FiresOncePerPressWhateverTheLocks) {
    TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    const Connection c = connect();
    X11KeyGrab grab(c.get(), XK_r, kControl | kMod1);
    ASSERT_TRUE(grab.grabbed());

    const struct {
        const char* label;
        const char* before;  // turns a lock on, or not
        const char* keys;
        int presses;
    } cases[] = {
        {"plain", "true", "ctrl+alt+r", 1},
        {"caps lock on", "xdotool key Caps_Lock", "ctrl+alt+r", 1},
        {"num lock on too", "xdotool key Num_Lock", "ctrl+alt+r", 1},
        {"twice", "true", "ctrl+alt+r ctrl+alt+r", 2},
        {"another modifier", "true", "ctrl+alt+shift+r", 0},
        {"another key", "true", "ctrl+alt+t", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        ASSERT_EQ(desktop.run(k.before), 0);
        ASSERT_EQ(desktop.run(std::string("xdotool key ") + k.keys), 0);
        const Seen seen = pump(c.get(), grab, k.presses > 0);
        EXPECT_EQ(seen.presses, k.presses);
        EXPECT_EQ(seen.released, k.presses > 0);
    }
}

TEST(X11KeyGrab, AHeldKeyFiresOnceForAllItsRepeats) {
    TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    // The server repeats a held key after 100 ms, 50 times a second.
    ASSERT_EQ(desktop.run("xset r rate 100 50"), 0);
    const Connection c = connect();
    X11KeyGrab grab(c.get(), XK_r, kControl | kMod1);
    ASSERT_TRUE(grab.grabbed());

    ASSERT_EQ(desktop.run("xdotool keydown ctrl+alt+r sleep 0.4 keyup r keyup ctrl+alt"), 0);
    const Seen seen = pump(c.get(), grab);
    if (seen.keyPresses < 2) GTEST_SKIP() << "the server did not repeat the held key";
    RecordProperty("keyPresses", seen.keyPresses);
    EXPECT_EQ(seen.presses, 1);
    EXPECT_TRUE(seen.released);

    // The next physical press counts again.
    ASSERT_EQ(desktop.run("xdotool key ctrl+alt+r"), 0);
    EXPECT_EQ(pump(c.get(), grab).presses, 1);
}

TEST(X11KeyGrab, AKeyAnotherClientHoldsIsNotGrabbed) {
    TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    const Connection other = connect(), ours = connect();
    auto held = std::make_unique<X11KeyGrab>(other.get(), XK_r, kControl | kMod1);
    ASSERT_TRUE(held->grabbed());

    {
        X11KeyGrab refused(ours.get(), XK_r, kControl | kMod1);
        EXPECT_FALSE(refused.grabbed());
        // Another combination of the same key is free.
        EXPECT_TRUE(X11KeyGrab(ours.get(), XK_r, kControl).grabbed());
    }
    // Our refused grab took nothing from the other client: its key still fires there.
    ASSERT_EQ(desktop.run("xdotool key ctrl+alt+r"), 0);
    EXPECT_EQ(pump(other.get(), *held).presses, 1);

    // Released, the key is free for the next client.
    held.reset();
    X11KeyGrab after(ours.get(), XK_r, kControl | kMod1);
    EXPECT_TRUE(after.grabbed());
    ASSERT_EQ(desktop.run("xdotool key ctrl+alt+r"), 0);
    EXPECT_EQ(pump(ours.get(), after).presses, 1);
}

TEST(X11KeyGrab, NoConnectionOrNoSuchKeyIsNotGrabbed) {
    EXPECT_FALSE(X11KeyGrab(nullptr, XK_r, kControl | kMod1).grabbed());
    const Connection broken(xcb_connect("127.0.0.1:999", nullptr));
    EXPECT_FALSE(X11KeyGrab(broken.get(), XK_r, kControl | kMod1).grabbed());

    TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    const Connection c = connect();
    // A keysym no key of the server's keyboard carries.
    EXPECT_FALSE(X11KeyGrab(c.get(), XK_Hangul_J_YeorinHieuh, kControl).grabbed());
}

}  // namespace
}  // namespace mirvo::platform
