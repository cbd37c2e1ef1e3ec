#include "app/ui/timeline/ZoomLaneRules.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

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

// The bar's own level is always offered and checked: among the four where it is one of them,
// else in its place; titles that would read alike show every digit.
TEST(ZoomLaneRules, TheLevelMenuShowsAndChecksTheBarsOwnLevel) {
    const struct {
        double zoom;
        std::vector<std::string> titles;
        int checked;
    } cases[] = {
        {1.355, {"1.4×", "1.6×", "1.9×", "2.1×"}, 0},
        {2.1, {"1.4×", "1.6×", "1.9×", "2.1×"}, 3},
        {1.5, {"1.4×", "1.5×", "1.6×", "1.9×", "2.1×"}, 1},
        {1.25, {"1.3×", "1.4×", "1.6×", "1.9×", "2.1×"}, 0},
        {1.4, {"1.35×", "1.4×", "1.6×", "1.9×", "2.1×"}, 1},
        {2.5, {"1.4×", "1.6×", "1.9×", "2.1×", "2.5×"}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        const auto entries = levelEntries(c.zoom);
        std::vector<std::string> titles;
        int checked = -1, count = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            titles.push_back(entries[i].title.toStdString());
            if (entries[i].checked) checked = int(i), ++count;
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(checked, c.checked);
        EXPECT_DOUBLE_EQ(entries[std::size_t(checked)].level, c.checked < 4 && c.titles.size() == 4
                                                                  ? kLevels[std::size_t(c.checked)]
                                                                  : c.zoom);
    }
}

// A label shows only where it fits in the part of its bar that no later bar covers.
TEST(ZoomLaneRules, ALabelNeverRunsIntoTheNextBarOrTheGrip) {
    const QSizeF label(24, 10);
    const struct {
        const char* what;
        double left, right, freeRight;
        bool shown;
    } cases[] = {
        {"a wide bar alone", 100, 200, 200, true},
        {"a bar just wider than the label's room", 100, 136, 136, true},
        {"a narrow bar", 100, 130, 130, false},
        {"the next bar starts inside it", 100, 200, 120, false},
        {"the next bar leaves room", 100, 200, 150, true},
        {"the next bar starts after it", 100, 160, 400, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRectF bar(QPointF(c.left, 0), QPointF(c.right, 20));
        const auto at = labelPlace(bar, c.freeRight, label);
        ASSERT_EQ(at.has_value(), c.shown);
        if (!at) continue;
        EXPECT_GE(at->left(), c.left);
        EXPECT_LE(at->right(), std::min(c.right - 8, c.freeRight - 3));
        EXPECT_DOUBLE_EQ(at->center().y(), 10);
    }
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
