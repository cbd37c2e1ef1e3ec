// The headless desktop that the X11 tests run in must come and go without a trace, or tests would
// see each other's windows and servers would pile up.
#include "platform/tests/TestDesktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/tests/ScopedEnv.h"
#include "platform/x11/X11DisplayServer.h"

namespace mirvo::testing {
namespace {

TEST(TestDesktop, GivesAPrivateServerWithBusesAndTakesItAllAway) {
    const char* before = std::getenv("DISPLAY");
    const std::string displayBefore = before ? before : "";
    std::string display;
    std::filesystem::path folder;
    {
        // A size no other server here has: the clients must reach this server, not another one.
        TestDesktop desktop({.width = 1234, .height = 567, .accessibility = true});
        if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
        display = desktop.display();
        folder = desktop.folder();
        EXPECT_EQ(std::getenv("DISPLAY"), display);
        EXPECT_EQ(desktop.run("xdpyinfo | grep -q '1234x567 pixels'"), 0);
        EXPECT_EQ(desktop.run("xprop -root AT_SPI_BUS | grep -q unix:"), 0);
    }
    const char* after = std::getenv("DISPLAY");
    EXPECT_EQ(after ? after : "", displayBefore);
    // The server is gone (another test's server may take the number at once: it is not ours when
    // it is of another size), and so is the scratch folder.
    EXPECT_NE(
        std::system(
            ("xdpyinfo -display " + display + " 2>/dev/null | grep -q '1234x567 pixels'").c_str()),
        0);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(TestDesktop, TwoScreensStandOneAboveThePrimary) {
    std::string display;
    {
        TestDesktop desktop({.twoScreens = true});
        if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
        display = desktop.display();
        EXPECT_EQ(std::getenv("DISPLAY"), display);
        auto server = platform::connectX11DisplayServer();
        ASSERT_NE(server, nullptr);
        std::vector<std::pair<platform::PixelRect, bool>> screens;
        for (const platform::DisplayInfo& info : server->displays())
            screens.emplace_back(info.bounds, info.primary);
        using Screens = decltype(screens);
        EXPECT_EQ(screens, (Screens{{{0, 1024, 1920, 1080}, true}, {{300, 0, 1280, 1024}, false}}));
        EXPECT_EQ(desktop.run("xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"), 0)
            << "a window manager runs on it";
    }
    EXPECT_NE(
        std::system(
            ("xdpyinfo -display " + display + " 2>/dev/null | grep -q '1920x2104 pixels'").c_str()),
        0)
        << "the server is gone with the desktop";
}

TEST(TestDesktop, SaysWhyWhenTheTwoScreenServerCannotStart) {
    const ScopedEnv noPrograms("PATH", "/nonexistent");
    TestDesktop desktop({.twoScreens = true});
    EXPECT_FALSE(desktop.ok());
    EXPECT_NE(desktop.whyNot().find("Xorg with the dummy driver"), std::string::npos)
        << desktop.whyNot();
    EXPECT_TRUE(desktop.display().empty());
}

}  // namespace
}  // namespace mirvo::testing
