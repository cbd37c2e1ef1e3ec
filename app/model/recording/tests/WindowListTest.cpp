// The window list on a private Xvfb with openbox: real windows are listed by the rules, names
// first and thumbnails after, a window that goes before its grab keeps no thumbnail, and a list
// destroyed while its worker grabs leaves nothing behind.
#include "app/model/recording/WindowList.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/tests/TestDesktop.h"
#include "platform/tests/TestWindow.h"

namespace mirvo::app {
namespace {

using mirvo::testing::TestDesktop;
using mirvo::testing::TestWindow;
using namespace std::chrono_literals;

// Runs the event loop until `done` or a few seconds passed.
template <class Done>
bool spinUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

const PickableWindow* entry(const std::vector<PickableWindow>& windows, std::uint32_t id) {
    for (const PickableWindow& w : windows)
        if (w.id == id) return &w;
    return nullptr;
}

bool allThumbnails(const WindowList& list) {
    for (const PickableWindow& w : list.windows())
        if (w.thumbnail.isNull()) return false;
    return !list.windows().empty();
}

struct ListingApp {
    int argc = 1;
    char name[16] = "windowlist";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
};

TEST(WindowList, ListsOtherApplicationsWindowsNamesFirstThenThumbnails) {
    TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    if (desktop.run("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is missing";
    ListingApp app;
    const auto ownPid = std::uint32_t(::getpid());
    TestWindow wide({.x = 50,
                     .y = 50,
                     .width = 1000,
                     .height = 600,
                     .colour = 0xff0000,
                     .title = "Quarterly report",
                     .wmClass = std::string("writer\0Writer\0", 14),
                     .pid = ownPid + 1});
    TestWindow untitled({.x = 300, .y = 400, .width = 400, .height = 300, .colour = 0x00ff00});
    // An older client's title: WM_NAME alone, in Latin-1.
    TestWindow legacy({.x = 700,
                       .y = 500,
                       .width = 400,
                       .height = 300,
                       .legacyTitle = "caf\xe9 cr\xe8me",
                       .wmClass = std::string("xv\0XV\0", 6)});
    TestWindow ours(
        {.x = 600, .y = 100, .width = 500, .height = 400, .title = "Mirvo", .pid = ownPid});
    TestWindow small({.x = 900, .y = 600, .width = 200, .height = 150, .title = "Small"});
    TestWindow minimised({.x = 1000, .y = 200, .width = 400, .height = 300, .title = "Minimised"});
    for (TestWindow* w : {&wide, &untitled, &legacy, &ours, &small, &minimised})
        ASSERT_TRUE(w->waitManaged());
    ASSERT_EQ(desktop.run("xdotool windowminimize --sync " + std::to_string(minimised.id())), 0);
    // The window is unmapped first and marked hidden a moment later: a list read in between
    // would offer it, and its grab would fail.
    ASSERT_TRUE(spinUntil([&] {
        return desktop.run("xprop -id " + std::to_string(minimised.id()) +
                           " _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN") == 0;
    }));

    WindowList list;
    std::vector<std::vector<PickableWindow>> published;
    QObject::connect(&list, &WindowList::windowsChanged,
                     [&] { published.push_back(list.windows()); });
    list.refresh();
    ASSERT_TRUE(spinUntil([&] { return allThumbnails(list); }));

    // The names came alone first; then one more publication per thumbnail.
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(published.size(), 4u);
    for (const PickableWindow& w : published.front()) EXPECT_TRUE(w.thumbnail.isNull());

    const auto& windows = list.windows();
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[0].id, legacy.id());  // top first
    EXPECT_EQ(windows[0].title, QString::fromUtf8("café crème"));
    EXPECT_EQ(windows[1].id, untitled.id());
    EXPECT_EQ(windows[1].appName, "App");
    EXPECT_EQ(windows[1].title, "");
    const PickableWindow* report = entry(windows, wide.id());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->appName, "Writer");
    EXPECT_EQ(report->title, "Quarterly report");
    EXPECT_EQ(report->thumbnail.size(), QSize(320, 192));
    EXPECT_EQ(report->thumbnail.pixel(160, 96), 0xffff0000u);
    EXPECT_EQ(windows[1].thumbnail.size(), QSize(320, 240));
    EXPECT_EQ(windows[1].thumbnail.pixel(10, 10), 0xff00ff00u);
}

// The X server's windows and pictures, but a window marked to go is destroyed (by another
// client, as when its application quits) just before its grab.
class VanishingWindowSource final : public WindowSource {
  public:
    explicit VanishingWindowSource(std::uint32_t victim)
        : m_inner(x11WindowSource()()), m_victim(victim), m_c(xcb_connect(nullptr, nullptr)) {}
    ~VanishingWindowSource() override { xcb_disconnect(m_c); }
    platform::ClientWindows windows() override { return m_inner->windows(); }
    void viewPicture(std::uint32_t id, const std::function<void(const QImage&)>& use) override {
        if (id == m_victim) {
            xcb_destroy_window(m_c, id);
            std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        }
        m_inner->viewPicture(id, use);
    }

  private:
    std::unique_ptr<WindowSource> m_inner;
    std::uint32_t m_victim;
    xcb_connection_t* m_c;
};

TEST(WindowList, WindowGoneBeforeItsGrabKeepsNoThumbnail) {
    TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    ListingApp app;
    TestWindow kept({.x = 100, .y = 100, .width = 400, .height = 300, .title = "Kept"});
    TestWindow victim({.x = 600, .y = 100, .width = 400, .height = 300, .title = "Victim"});
    ASSERT_TRUE(kept.waitManaged());
    ASSERT_TRUE(victim.waitManaged());

    const std::uint32_t victimId = victim.id();
    WindowList list([victimId] { return std::make_unique<VanishingWindowSource>(victimId); });
    list.refresh();
    // The victim is on top, so it is grabbed first: once the other has its picture, the
    // victim's grab has failed.
    ASSERT_TRUE(spinUntil([&] {
        const PickableWindow* w = entry(list.windows(), kept.id());
        return w && !w->thumbnail.isNull();
    }));
    ASSERT_EQ(list.windows().size(), 2u);
    EXPECT_EQ(list.windows()[0].id, victimId);
    EXPECT_TRUE(list.windows()[0].thumbnail.isNull());
}

TEST(WindowList, GoingWhileItsWorkerGrabsLeavesNothingBehind) {
    TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    ListingApp app;
    std::vector<std::unique_ptr<TestWindow>> windows;
    for (int i = 0; i < 12; ++i)
        windows.push_back(std::make_unique<TestWindow>(
            TestWindow::Options{.x = 40 * i, .y = 30 * i, .width = 800, .height = 600}));
    for (auto& w : windows) ASSERT_TRUE(w->waitManaged());

    for (int round = 0; round < 3; ++round) {
        auto list = std::make_unique<WindowList>();
        int changes = 0;
        QObject::connect(list.get(), &WindowList::windowsChanged, [&] { ++changes; });
        list->refresh();
        list->refresh();  // the first refresh's results are dropped
        ASSERT_TRUE(spinUntil([&] { return changes > 0; }));
        EXPECT_EQ(list->windows().size(), windows.size());
        list.reset();  // the worker is still grabbing
        // What it posted meanwhile is never delivered.
        QCoreApplication::processEvents();
        EXPECT_LE(changes, 1 + int(windows.size()));
    }
}

}  // namespace
}  // namespace mirvo::app
