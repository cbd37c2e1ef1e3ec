// Key names under a private Xvfb whose layout the test switches with setxkbmap, as a user would:
// the first-level symbol of a key follows the layout in force at each question.
#include "platform/x11/X11KeyNames.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/tests/TestDesktop.h"

namespace mirvo::platform {
namespace {

using mirvo::testing::TestDesktop;

struct KeyNamesDisconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// Keycodes of the evdev rules that Xvfb's keyboard uses: the keys by position.
constexpr std::uint32_t kKeyA = 38, kKeyY_US = 29, kKeyZ_US = 52, kKey1 = 10, kHome = 110;

TEST(X11KeyNames, FirstLevelFollowsTheLayoutInForce) {
    TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    if (desktop.run("command -v setxkbmap >/dev/null") != 0)
        GTEST_SKIP() << "setxkbmap (x11-xkb-utils) is not installed";
    const std::unique_ptr<xcb_connection_t, KeyNamesDisconnect> c(xcb_connect(nullptr, nullptr));
    ASSERT_FALSE(xcb_connection_has_error(c.get()))
        << "cannot connect to " << std::getenv("DISPLAY");
    const X11KeyNames names(c.get());

    const struct {
        const char* layout;
        std::uint32_t keycode;
        std::optional<std::uint32_t> keysym;
        char32_t character;
    } cases[] = {
        {"us", kKeyA, XK_a, U'a'},  // the first level: never the shifted 'A'
        {"us", kKeyZ_US, XK_z, U'z'},
        {"us", kKeyY_US, XK_y, U'y'},
        {"us", kKey1, XK_1, U'1'},
        {"us", kHome, XK_Home, 0},   // a key that types nothing
        {"us", 8, std::nullopt, 0},  // a keycode without symbols
        // The same positions under the German layout: Y and Z change places, the rest stays.
        {"de", kKeyZ_US, XK_y, U'y'},
        {"de", kKeyY_US, XK_z, U'z'},
        {"de", kKeyA, XK_a, U'a'},
        {"de", 34, XK_udiaeresis, U'\u00fc'},  // the key right of P
        // And back: nothing of the earlier layout is kept.
        {"us", kKeyZ_US, XK_z, U'z'},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.layout) + " keycode " + std::to_string(k.keycode));
        ASSERT_EQ(desktop.run(std::string("setxkbmap ") + k.layout), 0);
        const std::optional<BaseKey> key = names.baseKey(k.keycode);
        ASSERT_EQ(key.has_value(), k.keysym.has_value());
        if (!key) continue;
        EXPECT_EQ(key->keysym, *k.keysym);
        EXPECT_EQ(key->character, k.character);
    }
}

TEST(X11KeyNames, NoConnectionNamesNothing) {
    EXPECT_FALSE(X11KeyNames(nullptr).baseKey(kKeyA).has_value());
}

}  // namespace
}  // namespace mirvo::platform
