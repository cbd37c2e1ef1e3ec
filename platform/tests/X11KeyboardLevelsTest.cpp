// Key levels under a private Xvfb whose layouts the test sets with setxkbmap: the levels are
// those of the group a key event carries, of the keymap in force.
#include "platform/x11/X11KeyboardLevels.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/tests/TestDesktop.h"

namespace mirvo::platform {
namespace {

using mirvo::testing::TestDesktop;

struct LevelsDisconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// Keycodes of the evdev rules that Xvfb's keyboard uses: the keys by position.
constexpr std::uint32_t kKeyA = 38, kKey5 = 14, kKeyE = 26;

// Reads what the server sent to the connection, as the input listener does between batches.
void feed(xcb_connection_t* c, X11KeyboardLevels& levels) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // a round trip
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        levels.handle(event);
        std::free(event);
    }
}

TEST(X11KeyboardLevels, LevelsAreThoseOfTheActiveGroupAndFollowTheLayout) {
    TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    if (desktop.run("command -v setxkbmap >/dev/null") != 0)
        GTEST_SKIP() << "setxkbmap (x11-xkb-utils) is not installed";
    const std::unique_ptr<xcb_connection_t, LevelsDisconnect> c(xcb_connect(nullptr, nullptr));
    ASSERT_FALSE(xcb_connection_has_error(c.get()))
        << "cannot connect to " << std::getenv("DISPLAY");
    ASSERT_EQ(desktop.run("setxkbmap us"), 0);
    X11KeyboardLevels levels(c.get());
    ASSERT_TRUE(levels.ok());

    const struct {
        const char* layouts;  // null: the layouts stay
        std::uint32_t group;  // as a key event's state carries it
        std::uint32_t keycode;
        std::uint32_t keysym, shifted;
    } cases[] = {
        {"us,ru", 0, kKeyA, XK_a, XK_A},
        {nullptr, 1, kKeyA, XK_Cyrillic_ef, XK_Cyrillic_EF},  // the second layout's letter
        {nullptr, 1, kKeyE, XK_Cyrillic_u, XK_Cyrillic_U},
        {nullptr, 0, kKeyA, XK_a, XK_A},
        {"us,gr", 1, kKeyA, XK_Greek_alpha, XK_Greek_ALPHA},
        {nullptr, 2, kKeyA, XK_a, XK_A},  // a group beyond the keymap's wraps round
        {"cz", 0, kKey5, XK_rcaron, XK_5},
        {"us", 0, kKey5, XK_5, XK_percent},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.layouts ? k.layouts : "same layouts") + ", group " +
                     std::to_string(k.group) + ", keycode " + std::to_string(k.keycode));
        if (k.layouts) ASSERT_EQ(desktop.run(std::string("setxkbmap ") + k.layouts), 0);
        feed(c.get(), levels);
        // Shift and Ctrl beside the group change nothing: the levels are the key's.
        const KeyLevels got = levels.levels(k.keycode, k.group << 13 | 0x5);
        EXPECT_EQ(got.keysym, k.keysym);
        EXPECT_EQ(got.shiftedKeysym, k.shifted);
    }
}

TEST(X11KeyboardLevels, NoConnectionNamesNothing) {
    X11KeyboardLevels levels(nullptr);
    EXPECT_FALSE(levels.ok());
    const KeyLevels none = levels.levels(kKeyA, 0);
    EXPECT_EQ(none.keysym, 0u);
    EXPECT_EQ(none.shiftedKeysym, 0u);
}

}  // namespace
}  // namespace mirvo::platform
