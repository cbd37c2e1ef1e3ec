#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "app/model/tests/FakeDisplayServer.h"
#include "app/ui/capture/ScreenLocator.h"

namespace mirvo::app {
namespace {

TEST(ScreenLocator, ChoosesTheScreenUnderThePointerElseThePrimaryElseTheFirst) {
    // A laptop panel with a taller monitor to its right, a gap below the panel.
    const std::vector<QRect> two = {QRect(0, 200, 1280, 800), QRect(1280, 0, 1920, 1080)};
    struct Case {
        const char* name;
        std::vector<QRect> screens;
        QPoint pointer;
        std::optional<std::size_t> primary;
        std::optional<std::size_t> expected;
    };
    const Case cases[] = {
        {"on the first", two, {10, 210}, 1, 0},
        {"on the second, which is primary", two, {1300, 5}, 1, 1},
        {"last pixel of the first", two, {1279, 999}, 1, 0},
        {"first pixel past the first", two, {1280, 999}, 0, 1},
        {"in the gap: the primary", two, {10, 1050}, 1, 1},
        {"in the gap, no primary: the first", two, {10, 1050}, std::nullopt, 0},
        {"a primary out of range counts as none", two, {-5, -5}, 7, 0},
        {"no screens", {}, {0, 0}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScreenLocator::chooseScreen(c.screens, c.pointer, c.primary), c.expected);
    }
}

TEST(ScreenLocator, DisplayNameIsMakeAndModelElseTheOutput) {
    struct Case {
        const char* manufacturer;
        const char* model;
        const char* output;
        const char* expected;
    };
    const Case cases[] = {
        {"Dell Inc.", "U2720Q", "DP-1", "Dell Inc. U2720Q"},
        {"", "U2720Q", "DP-1", "U2720Q"},
        {"Dell Inc.", "", "DP-1", "Dell Inc."},
        {"", "", "HDMI-1", "HDMI-1"},
        {"  ", " ", "eDP-1", "eDP-1"},  // blank EDID strings say nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenLocator::displayName(c.manufacturer, c.model, c.output),
                  QString::fromUtf8(c.expected))
            << c.manufacturer << "|" << c.model << "|" << c.output;
}

TEST(ScreenLocator, DisplayIDIsTheCaptureDisplayShowingTheScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect g = screen->geometry();
    FakeDisplayServer server;
    const platform::DisplayInfo elsewhere{90, {g.right() + 100, 0, 640, 480}, true};
    const platform::DisplayInfo showing{91, {g.x(), g.y(), g.width(), g.height()}, false};
    server.screens = {elsewhere, showing};
    EXPECT_EQ(ScreenLocator::displayID(*screen, server), 91u);
    server.screens = {elsewhere};
    EXPECT_EQ(ScreenLocator::displayID(*screen, server), 90u) << "gone: the main display";
    server.screens.clear();
    EXPECT_EQ(ScreenLocator::displayID(*screen, server), 0u);
}

}  // namespace
}  // namespace mirvo::app
