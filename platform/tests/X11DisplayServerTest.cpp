// The window server look-ups under a private Xvfb with openbox: what the session offers as
// displays and windows, and where it thinks a window is, must match what the X tools report.
#include "platform/x11/X11DisplayServer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "platform/tests/TestDesktop.h"
#include "platform/tests/TestWindow.h"
#include "platform/x11/X11ClientWindows.h"

namespace mirvo::platform {
namespace {

using testing::TestDesktop;
using testing::TestWindow;
using testing::waitUntil;

// The client area as xwininfo reports it: a reading independent of the code under test.
PixelRect xwininfoBounds(const TestDesktop& desktop, std::uint32_t window) {
    const auto file = desktop.folder() / "xwininfo.txt";
    EXPECT_EQ(desktop.run("xwininfo -id " + std::to_string(window) + " > '" + file.string() + "'"),
              0);
    std::ifstream in(file);
    std::map<std::string, int> values;
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        key.erase(0, key.find_first_not_of(' '));
        std::istringstream value(line.substr(colon + 1));
        int number = 0;
        if (value >> number) values[key] = number;
    }
    return {values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"],
            values["Height"]};
}

std::optional<WindowInfo> listed(DisplayServer& server, std::uint32_t id) {
    for (const WindowInfo& w : server.windows())
        if (w.id == id) return w;
    return std::nullopt;
}

std::string ownProcessName() {
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

TEST(X11DisplayServer, XvfbIsOneMainDisplayCoveringTheScreen) {
    TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    auto server = connectX11DisplayServer();
    const auto displays = server->displays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_TRUE(displays[0].primary);
    EXPECT_NE(displays[0].id, 0u);
    EXPECT_EQ(displays[0].bounds, (PixelRect{0, 0, 1920, 1080}));
    // Ids stay the same from one call to the next: the session finds its display again by id.
    EXPECT_EQ(server->displays(), displays);
}

TEST(X11DisplayServer, ListsMappedClientWindowsWithTitleApplicationAndClientArea) {
    TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    auto server = connectX11DisplayServer();
    using namespace std::string_literals;
    TestWindow named({.x = 200,
                      .y = 150,
                      .width = 400,
                      .height = 300,
                      .title = "Grüße — Entwurf",
                      .legacyTitle = "plain",
                      .wmClass = "mirvo-editor\0MirvoEditor\0"s});
    // No UTF-8 title and no class: the legacy title, and the process behind _NET_WM_PID.
    TestWindow bare({.x = 700,
                     .y = 500,
                     .width = 200,
                     .height = 100,
                     .legacyTitle = "legacy",
                     .pid = std::uint32_t(getpid())});
    TestWindow hidden({.x = 50, .y = 50, .width = 100, .height = 100, .title = "hidden"});
    ASSERT_TRUE(named.waitManaged() && bare.waitManaged() && hidden.waitManaged());
    ASSERT_TRUE(waitUntil([&] {
        return listed(*server, named.id()) && listed(*server, bare.id()) &&
               listed(*server, hidden.id());
    })) << "openbox never listed the test windows";
    hidden.unmap();
    hidden.sync();
    ASSERT_TRUE(waitUntil([&] { return !listed(*server, hidden.id()); }));

    const auto windows = server->windows();
    const auto first =
        std::find_if(windows.begin(), windows.end(), [&](auto& w) { return w.id == named.id(); });
    const auto second =
        std::find_if(windows.begin(), windows.end(), [&](auto& w) { return w.id == bare.id(); });
    ASSERT_NE(first, windows.end());
    ASSERT_NE(second, windows.end());
    EXPECT_LT(first, second) << "bottom to top: the later window is mapped above";
    EXPECT_EQ(first->title, "Grüße — Entwurf");
    EXPECT_EQ(first->appName, "MirvoEditor");
    EXPECT_EQ(first->bounds, xwininfoBounds(desktop, named.id()));
    EXPECT_EQ(first->bounds.width, 400);
    EXPECT_EQ(first->bounds.height, 300);
    EXPECT_EQ(second->title, "legacy");
    EXPECT_EQ(second->appName, ownProcessName());
    EXPECT_EQ(second->bounds, xwininfoBounds(desktop, bare.id()));

    ASSERT_EQ(desktop.run("xdotool windowactivate --sync " + std::to_string(named.id())), 0);
    EXPECT_TRUE(waitUntil([&] { return server->activeApplicationName() == "MirvoEditor"; }));

    ASSERT_EQ(desktop.run("xdotool mousemove 321 123"), 0);
    const auto pointer = server->pointerPosition();
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->x, 321);
    EXPECT_EQ(pointer->y, 123);
}

// What each window says of itself, read back in UTF-8 whatever encoding it was written in; a
// malformed class is no class, and is not read past its end.
TEST(X11ClientWindows, ReadsTitlesInTheirEncodingsAndTheClassTypeAndDesktop) {
    TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    using namespace std::string_literals;
    const struct {
        const char* what;
        TestWindow::Options options;
        ClientWindow expected;  // the fields compared: names, class, pid and types
    } cases[] = {
        {"a Latin-1 legacy title",
         {.legacyTitle = "Gr\xfc\xdf Gott", .wmClass = "inst\0Editor\0"s},
         {.wmName = "Grüß Gott", .wmClass = "Editor"}},
        {"a UTF-8 legacy title",
         {.legacyTitle = "Grüß Gott", .legacyTitleType = "UTF8_STRING"},
         {.wmName = "Grüß Gott"}},
        {"both titles, a dialog with its process",
         {.title = "Entwurf ✓",
          .legacyTitle = "draft",
          .pid = 4242,
          .type = "_NET_WM_WINDOW_TYPE_DIALOG"},
         {.netWmName = "Entwurf ✓",
          .wmName = "draft",
          .pid = 4242,
          .types = {"_NET_WM_WINDOW_TYPE_DIALOG"}}},
        {"a class without its closing zero", {.wmClass = "abcd"}, {}},
        {"a class with an instance only", {.wmClass = "instance\0"s}, {}},
    };
    std::vector<std::unique_ptr<TestWindow>> windows;
    for (const auto& c : cases) {
        windows.push_back(std::make_unique<TestWindow>(c.options));
        ASSERT_TRUE(windows.back()->waitManaged()) << c.what;
    }
    ClientWindows read;
    ASSERT_TRUE(waitUntil([&] {
        read = readClientWindows();
        return std::all_of(windows.begin(), windows.end(), [&](const auto& window) {
            return std::any_of(read.windows.begin(), read.windows.end(),
                               [&](const ClientWindow& w) {
                                   return w.id == window->id() && w.viewable && w.desktop;
                               });
        });
    })) << "openbox never showed the test windows on a desktop";
    EXPECT_EQ(read.currentDesktop, std::optional<std::uint32_t>(0));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const auto w =
            std::find_if(read.windows.begin(), read.windows.end(),
                         [&](const ClientWindow& w) { return w.id == windows[i]->id(); });
        const ClientWindow& expected = cases[i].expected;
        EXPECT_EQ(w->netWmName, expected.netWmName);
        EXPECT_EQ(w->wmName, expected.wmName);
        EXPECT_EQ(w->wmClass, expected.wmClass);
        EXPECT_EQ(w->pid, expected.pid);
        EXPECT_EQ(w->types, expected.types);
        EXPECT_FALSE(w->hidden);
        EXPECT_EQ(w->desktop, std::optional<std::uint32_t>(0)) << "openbox puts it on the first";
    }
}

TEST(X11DisplayServer, WindowBoundsFollowAMoveAndAreAbsentOnceTheWindowIsGone) {
    TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    auto server = connectX11DisplayServer();
    TestWindow window({.x = 100, .y = 100, .width = 300, .height = 200, .title = "moving"});
    ASSERT_TRUE(window.waitManaged());
    ASSERT_TRUE(waitUntil([&] { return listed(*server, window.id()).has_value(); }));
    const auto before = server->windowBounds(window.id());
    ASSERT_TRUE(before);

    ASSERT_EQ(desktop.run("xdotool windowmove --sync " + std::to_string(window.id()) + " 600 400"),
              0);
    ASSERT_TRUE(waitUntil([&] { return server->windowBounds(window.id()) != before; }));
    EXPECT_EQ(server->windowBounds(window.id()), xwininfoBounds(desktop, window.id()));

    const std::uint32_t id = window.id();
    window.destroy();
    window.sync();
    EXPECT_EQ(server->windowBounds(id), std::nullopt);
    EXPECT_FALSE(listed(*server, id));
    // The connection survives asking about a window that is gone.
    EXPECT_EQ(server->displays().size(), 1u);
    EXPECT_EQ(server->windowBounds(0x7fffffu), std::nullopt);
    EXPECT_TRUE(server->pointerPosition());
}

TEST(X11DisplayServer, ConnectingWithoutADisplayThrowsNamingIt) {
    const char* saved = std::getenv("DISPLAY");
    const std::string restore = saved ? saved : "";
    setenv("DISPLAY", ":65000", 1);
    try {
        connectX11DisplayServer();
        ADD_FAILURE() << "connected to a display that does not exist";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot open the X display :65000"), std::string::npos)
            << e.what();
    }
    if (saved)
        setenv("DISPLAY", restore.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

}  // namespace
}  // namespace mirvo::platform
