// Which windows the picker offers and how it names them, and the thumbnails' size.
#include "app/model/recording/PickableWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace mirvo::app {
namespace {

constexpr std::uint32_t kOwnPid = 4242;

// An ordinary window of another application on desktop 1, the current one.
platform::ClientWindow plainWindow() {
    platform::ClientWindow w;
    w.id = 7;
    w.netWmName = "Report.odt";
    w.wmName = "legacy";
    w.wmClass = "Writer";
    w.pid = 99;
    w.types = {"_NET_WM_WINDOW_TYPE_NORMAL"};
    w.desktop = 1;
    w.bounds = {0, 0, 800, 600};
    return w;
}

TEST(PickableWindows, KeepsOrdinaryWindowsOfOtherApplicationsOnThisDesktop) {
    struct Case {
        const char* name;
        void (*change)(platform::ClientWindow&);
        bool kept;
    };
    const Case cases[] = {
        {"plain", [](platform::ClientWindow&) {}, true},
        {"200 wide", [](platform::ClientWindow& w) { w.bounds.width = 200; }, false},
        {"150 tall", [](platform::ClientWindow& w) { w.bounds.height = 150; }, false},
        {"200 by 150",
         [](platform::ClientWindow& w) { w.bounds.width = 200, w.bounds.height = 150; }, false},
        {"201 by 151",
         [](platform::ClientWindow& w) { w.bounds.width = 201, w.bounds.height = 151; }, true},
        {"minimised", [](platform::ClientWindow& w) { w.hidden = true; }, false},
        {"other desktop", [](platform::ClientWindow& w) { w.desktop = 2; }, false},
        {"sticky", [](platform::ClientWindow& w) { w.desktop = 0xFFFFFFFF; }, true},
        {"no desktop", [](platform::ClientWindow& w) { w.desktop.reset(); }, true},
        {"ours", [](platform::ClientWindow& w) { w.pid = kOwnPid; }, false},
        {"no pid", [](platform::ClientWindow& w) { w.pid.reset(); }, true},
        {"dialog", [](platform::ClientWindow& w) { w.types = {"_NET_WM_WINDOW_TYPE_DIALOG"}; },
         true},
        {"no type", [](platform::ClientWindow& w) { w.types.clear(); }, true},
        {"dock", [](platform::ClientWindow& w) { w.types = {"_NET_WM_WINDOW_TYPE_DOCK"}; }, false},
        {"desktop", [](platform::ClientWindow& w) { w.types = {"_NET_WM_WINDOW_TYPE_DESKTOP"}; },
         false},
        {"splash before normal",
         [](platform::ClientWindow& w) {
             w.types = {"_NET_WM_WINDOW_TYPE_SPLASH", "_NET_WM_WINDOW_TYPE_NORMAL"};
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ClientWindow w = plainWindow();
        c.change(w);
        const auto picked = pickableWindows({.windows = {w}, .currentDesktop = 1}, kOwnPid);
        EXPECT_EQ(picked.size(), c.kept ? 1u : 0u);
    }
}

TEST(PickableWindows, NamesTheApplicationAndTitleWithFallbacks) {
    struct Case {
        const char* name;
        std::string wmClass, netWmName, wmName;
        QString appName, title;
    };
    const Case cases[] = {
        {"both names", "Writer", "Report.odt", "legacy", "Writer", "Report.odt"},
        {"no WM_CLASS", "", "Report.odt", "", "App", "Report.odt"},
        {"WM_NAME only", "xterm", "", "bash: ~", "xterm", "bash: ~"},
        {"untitled", "xterm", "", "", "xterm", ""},
        {"UTF-8 title", "Files", "Übersicht — 2", "", "Files", "Übersicht — 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ClientWindow w = plainWindow();
        w.wmClass = c.wmClass;
        w.netWmName = c.netWmName;
        w.wmName = c.wmName;
        const auto picked = pickableWindows({.windows = {w}, .currentDesktop = 1}, kOwnPid);
        ASSERT_EQ(picked.size(), 1u);
        EXPECT_EQ(picked[0].id, 7u);
        EXPECT_EQ(picked[0].appName, c.appName);
        EXPECT_EQ(picked[0].title, c.title);
        EXPECT_TRUE(picked[0].thumbnail.isNull());
    }
}

TEST(PickableWindows, KeepsTheOrderGiven) {
    platform::ClientWindows list{.currentDesktop = 1};
    for (std::uint32_t id : {30u, 10u, 20u, 40u}) {
        platform::ClientWindow w = plainWindow();
        w.id = id;
        w.hidden = id == 20;
        list.windows.push_back(w);
    }
    std::vector<std::uint32_t> ids;
    for (const auto& w : pickableWindows(list, kOwnPid)) ids.push_back(w.id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{30, 10, 40}));
}

TEST(PickableWindows, ThumbnailsAre320WideInProportion) {
    struct Case {
        QSize window, thumbnail;
    };
    const Case cases[] = {
        {{1000, 600}, {320, 192}},  {{640, 480}, {320, 240}},
        {{333, 200}, {320, 192}},                               // 192.19… truncated
        {{201, 1000}, {320, 1592}}, {{100000, 151}, {320, 1}},  // never empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.width());
        EXPECT_EQ(thumbnailSize(c.window), c.thumbnail);
    }
    QImage picture(1000, 600, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QImage thumbnail = thumbnailOf(picture);
    EXPECT_EQ(thumbnail.size(), QSize(320, 192));
    EXPECT_EQ(thumbnail.pixel(160, 96), QColor(Qt::red).rgb());
    EXPECT_TRUE(thumbnailOf(QImage()).isNull());

    // A window already 320 wide: the thumbnail must not keep the lent pixels, which the grab
    // reuses once the call is over.
    std::vector<std::uint32_t> lent(320 * 200, 0xff00ff00u);
    QImage borrowed;
    {
        const QImage view(reinterpret_cast<const uchar*>(lent.data()), 320, 200, 320 * 4,
                          QImage::Format_RGB32);
        borrowed = thumbnailOf(view);
    }
    std::fill(lent.begin(), lent.end(), 0xffff0000u);
    EXPECT_EQ(borrowed.size(), QSize(320, 200));
    EXPECT_EQ(borrowed.pixel(10, 10), 0xff00ff00u);
}

}  // namespace
}  // namespace mirvo::app
