#include "app/model/system/MainWindowGeometry.h"

#include <gtest/gtest.h>
#include <optional>

namespace mirvo::app {
namespace {

// A main window whose content view is 800 high under a 28 title inset, at least 300 high.
MainWindowGeometry tallWindow() {
    return {.frame = {10, 20, 600, 830},
            .contentHeight = 800,
            .topInset = 28,
            .minimumHeight = 300,
            .visibleBottom = 1000};
}

TEST(MainWindowGeometry, FitShrinksOnceAndNeverBelowTheLeastHeight) {
    struct Case {
        const char* what;
        bool fitted;
        std::optional<MainWindowGeometry> window;
        double contentHeight;
        WindowCorrection expected;
    };
    const Case cases[] = {
        {"already fitted", true, tallWindow(), 500, {}},
        {"no window", false, std::nullopt, 500, {}},
        {"content not laid out: try again later", false, tallWindow(), 100, {}},
        {"6 taller than needed: spent, untouched", false, tallWindow(), 766, {.spent = true}},
        {"7 taller: shrinks by 7",
         false,
         tallWindow(),
         765,
         {.spent = true, .frame = WindowFrame{10, 20, 600, 823}}},
        {"fractional need rounds up",
         false,
         tallWindow(),
         764.2,
         {.spent = true, .frame = WindowFrame{10, 20, 600, 823}}},
        {"far too tall: down to the least height",
         false,
         tallWindow(),
         150,
         {.spent = true, .frame = WindowFrame{10, 20, 600, 330}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fitMainWindowToContent(c.fitted, c.window, c.contentHeight), c.expected);
    }
}

TEST(MainWindowGeometry, GrowForALaneOnlyForASmallNeedAndWithinTheScreen) {
    // Content 600 high in a frame whose bottom is at 650.
    MainWindowGeometry window = {.frame = {10, 20, 600, 630},
                                 .contentHeight = 600,
                                 .topInset = 28,
                                 .minimumHeight = 300,
                                 .visibleBottom = 1000};
    auto at = [&](std::optional<double> visibleBottom) {
        MainWindowGeometry w = window;
        w.visibleBottom = visibleBottom;
        return std::optional(w);
    };
    struct Case {
        const char* what;
        bool grew;
        bool fitted;
        std::optional<MainWindowGeometry> window;
        double contentHeight;
        WindowCorrection expected;
    };
    const Case cases[] = {
        {"needs 4: nothing", false, true, at(1000), 576, {}},
        {"needs 48: grows",
         false,
         true,
         at(1000),
         620,
         {.spent = true, .frame = WindowFrame{10, 20, 600, 678}}},
        {"needs 49: nothing", false, true, at(1000), 621, {}},
        {"grew before", true, true, at(1000), 620, {}},
        {"not fitted yet", false, false, at(1000), 620, {}},
        {"no window", false, true, std::nullopt, 620, {}},
        {"content not laid out", false, true, at(1000), 100, {}},
        {"touches the screen's bottom: spent, untouched",
         false,
         true,
         at(650),
         620,
         {.spent = true}},
        {"below the screen's bottom: spent, untouched", false, true, at(640), 620, {.spent = true}},
        {"10 of room: grows 10",
         false,
         true,
         at(660),
         620,
         {.spent = true, .frame = WindowFrame{10, 20, 600, 640}}},
        {"on no screen: grows by the need",
         false,
         true,
         at(std::nullopt),
         600,
         {.spent = true, .frame = WindowFrame{10, 20, 600, 658}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(growMainWindowForLane(c.grew, c.fitted, c.window, c.contentHeight), c.expected);
    }
}

}  // namespace
}  // namespace mirvo::app
