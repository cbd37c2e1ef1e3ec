// The headless desktop that the X11 tests run in must come and go without a trace, or tests would
// see each other's windows and servers would pile up.
#include "platform/tests/TestDesktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace mirvo::testing
