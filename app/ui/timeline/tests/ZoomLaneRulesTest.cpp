#include "app/ui/timeline/ZoomLaneRules.h"

#include <gtest/gtest.h>
#include <utility>

namespace mirvo::app::zoomlane {
namespace {

TEST(ZoomLaneRules, ResizeZoneIsAThirdOfTheBarWithinFourToTen) {
    const struct {
        double width, zone;
        double lastMovePress;  // from the bar's left edge; beyond it resizes
    } cases[] = {{9, 4, 5}, {21, 7, 14}, {60, 10, 50}, {3, 4, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_DOUBLE_EQ(resizeZone(c.width), c.zone);
        const double x0 = 100;
        EXPECT_EQ(dragKind(x0 + c.lastMovePress, x0, x0 + c.width), DragKind::move);
        EXPECT_EQ(dragKind(x0 + c.lastMovePress + 0.5, x0, x0 + c.width), DragKind::resize);
    }
}

TEST(ZoomLaneRules, ABarKeepsTenPointsAndStaysInTheLaneWhileDragged) {
    const struct {
        const char* what;
        double x0, x1, move, resize;
        BarRect expected;
    } cases[] = {
        {"at rest", 40, 90, 0, 0, {40, 50}},
        {"a narrow span", 40, 43, 0, 0, {40, 10}},
        {"moved right", 40, 90, 25, 0, {65, 50}},
        {"moved past the left end", 40, 90, -70, 0, {0, 50}},
        {"stretched", 40, 90, 0, 30, {40, 80}},
        {"shrunk below ten", 40, 90, 0, -45, {40, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(barRect(c.x0, c.x1, c.move, c.resize), c.expected);
    }
}

TEST(ZoomLaneRules, LevelEntriesReadTwoDigitsAndCheckTheBarsLevel) {
    const char* titles[] = {"1.4×", "1.6×", "1.9×", "2.1×"};
    for (std::size_t i = 0; i < kLevels.size(); ++i)
        EXPECT_EQ(levelEntryTitle(kLevels[i]), QString::fromUtf8(titles[i]));

    const auto checked = [](double zoom) {
        int count = 0, which = -1;
        for (std::size_t i = 0; i < kLevels.size(); ++i)
            if (levelEntryChecked(kLevels[i], zoom)) ++count, which = int(i);
        return std::pair{count, which};
    };
    EXPECT_EQ(checked(1.355), std::pair(1, 0));
    EXPECT_EQ(checked(2.1), std::pair(1, 3));
    EXPECT_EQ(checked(1.5), std::pair(0, -1));
    EXPECT_EQ(checked(1.61), std::pair(0, -1));
}

TEST(ZoomLaneRules, TextsOfTheMenusTooltipAndHint) {
    EXPECT_FALSE(restoreTitle(0));
    EXPECT_EQ(restoreTitle(1), QStringLiteral("Restore 1 Deleted Zoom"));
    EXPECT_EQ(restoreTitle(3), QStringLiteral("Restore 3 Deleted Zooms"));
    EXPECT_EQ(switchTitle(true), QStringLiteral("Switch Off"));
    EXPECT_EQ(switchTitle(false), QStringLiteral("Switch On"));
    EXPECT_EQ(tooltip(1.6, true),
              QString::fromUtf8("Zoom 1.6× — click to switch off · drag to move · drag the right "
                                "edge to stretch · right-click to delete or change level"));
    EXPECT_TRUE(tooltip(2.1, false)
                    .startsWith(QString::fromUtf8("Zoom 2.1× — click to switch back on · ")));
    EXPECT_EQ(emptyHint(12), QString::fromUtf8("No zooms — double-click to add one"));
    EXPECT_EQ(emptyHint(0), QString());
    EXPECT_DOUBLE_EQ(levelFraction(1.0), 0);
    EXPECT_DOUBLE_EQ(levelFraction(2.5), 1);
}

TEST(ZoomLaneRules, ATapTogglesTheBarsOwnMoment) {
    FocusMoment click{.sourceTime = 4.004, .kind = "click", .zoom = 1.6};
    const std::vector<FocusMoment> moments{{.sourceTime = 1.0, .kind = "typing"}, click};
    const FocusMoment listed = toggledMoment(moments, 4.0);
    EXPECT_EQ(listed.sourceTime, 4.0);
    EXPECT_EQ(listed.kind, "click");
    // A bar the last export never saw still switches.
    EXPECT_EQ(toggledMoment(moments, 9.5).sourceTime, 9.5);
    EXPECT_EQ(toggledMoment({}, 2.25).sourceTime, 2.25);
}

}  // namespace
}  // namespace mirvo::app::zoomlane
