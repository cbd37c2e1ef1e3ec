#include <gtest/gtest.h>

#include <QStringList>

#include "app/ui/timeline/TimelineGeometry.h"
#include "app/ui/timeline/TimelineTrim.h"

namespace mirvo::app {
namespace {

using namespace timeline;

TEST(TimelineGeometry, MapsTimeAndPositionWithClamps) {
    EXPECT_DOUBLE_EQ(x(30, 60, 600), 300);
    EXPECT_DOUBLE_EQ(x(-5, 60, 600), 0);
    EXPECT_DOUBLE_EQ(x(90, 60, 600), 600);  // beyond the end: the right edge
    EXPECT_DOUBLE_EQ(t(300, 600, 60), 30);
    EXPECT_DOUBLE_EQ(t(-20, 600, 60), 0);
    EXPECT_DOUBLE_EQ(t(700, 600, 60), 60);
    EXPECT_DOUBLE_EQ(t(0.25, 0.5, 60), 15);  // a lane under 1 wide takes x as the fraction
    EXPECT_DOUBLE_EQ(t(300, 600, 0), 0.0005);
}

TEST(TimelineGeometry, RulerStepIsTheFirstCandidateSixtyFourApart) {
    const struct {
        double duration, width, step;
    } cases[] = {{10, 800, 1}, {600, 800, 60}, {3600, 800, 120}, {120, 50, 120}, {0, 800, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(rulerStep(c.width, c.duration), c.step) << c.duration << " s in " << c.width;
}

TEST(TimelineGeometry, TenMinutesInEightHundredHaveMinuteLabelsAndTwelveSecondTicks) {
    const double step = rulerStep(800, 600);
    const auto majors = majorTicks(600, step);
    ASSERT_EQ(majors.size(), 11u);
    EXPECT_DOUBLE_EQ(majors.back(), 600);
    const auto minors = minorTicks(600, step);
    ASSERT_EQ(minors.size(), 40u);
    EXPECT_DOUBLE_EQ(minors[0], 12);
    EXPECT_DOUBLE_EQ(minors[3], 48);
    EXPECT_DOUBLE_EQ(minors[4], 72);

    QStringList texts;
    for (const auto& label : rulerLabels(600, 800, [](const QString&) { return 26.0; }))
        texts << label.text;
    EXPECT_EQ(texts.join(' '), "0:00 1:00 2:00 3:00 4:00 5:00 6:00 7:00 8:00 9:00 10:00");
}

TEST(TimelineGeometry, EmptyTimelineHasOneLabelAndNoTicks) {
    EXPECT_TRUE(majorTicks(0, rulerStep(800, 0)).empty());
    EXPECT_TRUE(minorTicks(0, rulerStep(800, 0)).empty());
    const auto labels = rulerLabels(0, 800, [](const QString&) { return 26.0; });
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "0:00");
    EXPECT_DOUBLE_EQ(labels[0].left, 3);
}

// An hour in the narrowest window: labels 29 wide land 17 apart, so they would print over
// each other; every label kept stands clear of the one before and inside the lane.
TEST(TimelineGeometry, LabelsThatWouldOverlapAreLeftOut) {
    const double width = 17 * 30;
    ASSERT_EQ(rulerStep(width, 3600), 120);
    const auto labels = rulerLabels(3600, width, [](const QString&) { return 29.0; });
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels.front().text, "0:00");
    for (std::size_t i = 1; i < labels.size(); ++i)
        EXPECT_GE(labels[i].left, labels[i - 1].left + 29 + kLabelGap)
            << labels[i].text.toStdString();
    EXPECT_LE(labels.back().left + 29, width);
    EXPECT_GE(labels.size(), 10u);  // about every other one
}

TEST(TimelineGeometry, CardStacksTheLanes) {
    EXPECT_EQ(lanesHeight(false), 156);
    EXPECT_EQ(lanesHeight(true), 186);
    EXPECT_EQ(laneRect(Lane::ruler, 828, false), QRectF(14, 14, 800, 22));
    EXPECT_EQ(laneRect(Lane::video, 828, false), QRectF(14, 42, 800, 56));
    EXPECT_EQ(laneRect(Lane::audio, 828, false), QRectF(14, 136, 800, 34));
    EXPECT_EQ(laneRect(Lane::words, 828, true), QRectF(14, 176, 800, 24));
    EXPECT_TRUE(laneRect(Lane::words, 828, false).isEmpty());
    const QRectF lane(14, 104, 800, 20);
    EXPECT_EQ(place(lane, LanePlacement{100, 30}), QRectF(114, 104, 30, 20));
    EXPECT_EQ(place(lane, std::nullopt), lane);  // no placement: the whole lane
}

// A lane 800 wide over 100 s (no curve), kept from 20 s to 80 s: edges at x 160 and 640.
trim::Inputs window(double start = 20, double end = 80, double duration = 100) {
    return {start, end, duration, duration, nullptr, 800};
}

TEST(TimelineTrim, PressPicksTheEdgeOrTheWindow) {
    using trim::Edge;
    const struct {
        const char* name;
        trim::Inputs in;
        double x;
        Edge edge;
    } cases[] = {
        {"near the start", window(), 175, Edge::start},
        {"near the end", window(), 625, Edge::end},
        {"near both: the start", window(50, 52), 410, Edge::start},
        {"inside, clear of both", window(), 400, Edge::move},
        {"outside, left", window(), 40, Edge::start},
        {"outside, nearer the end", window(), 780, Edge::end},
        {"outside, a tie: the start", window(50, 50), 500, Edge::start},
    };
    for (const auto& c : cases) EXPECT_EQ(trim::classify(c.x, c.in).edge, c.edge) << c.name;
    EXPECT_DOUBLE_EQ(trim::classify(400, window()).offset, 30);
}

TEST(TimelineTrim, DragWritesWithinTheLimits) {
    using trim::Edge;
    const struct {
        const char* name;
        trim::Inputs in;
        trim::Drag drag;
        double x, travel;
        trim::Writes writes;
    } cases[] = {
        {"start to the pointer", window(), {Edge::start}, 200, 0, {25.0, {}}},
        {"start stops 0.5 s before the end", window(), {Edge::start}, 700, 0, {79.5, {}}},
        {"start not below 0", window(), {Edge::start}, -50, 0, {0.0, {}}},
        {"end to the pointer", window(), {Edge::end}, 700, 0, {{}, 87.5}},
        {"end stops 0.5 s after the start", window(), {Edge::end}, 0, 0, {{}, 20.5}},
        {"end not past the recording", window(), {Edge::end}, 900, 0, {{}, 100.0}},
        {"move waits for more than 4 px", window(), {Edge::move, 30}, 404, 4, {}},
        {"move keeps the length", window(), {Edge::move, 30}, 408, 8, {21.0, 81.0}},
        {"move stops at the end", window(), {Edge::move, 30}, 800, 400, {40.0, 100.0}},
        {"move stops at 0", window(), {Edge::move, 30}, 0, -400, {0.0, 60.0}},
        {"untrimmed end counts as the duration", window(0, 0), {Edge::start}, 800, 0, {99.5, {}}},
        // A recording shorter than the least kept length keeps both ends inside it.
        {"short recording: start", window(0, 0.3, 0.3), {Edge::start}, 700, 0, {0.0, {}}},
        {"short recording: end", window(0, 0.3, 0.3), {Edge::end}, 0, 0, {{}, 0.3}},
    };
    for (const auto& c : cases) {
        const trim::Writes got = trim::drag(c.drag, c.x, c.travel, c.in);
        EXPECT_EQ(got.trimStart.has_value(), c.writes.trimStart.has_value()) << c.name;
        EXPECT_EQ(got.trimEnd.has_value(), c.writes.trimEnd.has_value()) << c.name;
        if (got.trimStart && c.writes.trimStart) {
            EXPECT_NEAR(*got.trimStart, *c.writes.trimStart, 1e-9) << c.name;
        }
        if (got.trimEnd && c.writes.trimEnd) {
            EXPECT_NEAR(*got.trimEnd, *c.writes.trimEnd, 1e-9) << c.name;
        }
    }
}

TEST(TimelineTrim, TrimmedOnlyBeyondTheTolerance) {
    EXPECT_FALSE(trim::isTrimmed(window(0, 100)));
    EXPECT_FALSE(trim::isTrimmed(window(0.05, 99.96)));
    EXPECT_FALSE(trim::isTrimmed(window(0, 0.05)));  // an end of 0.05 or less: not trimmed
    EXPECT_TRUE(trim::isTrimmed(window(0.06, 100)));
    EXPECT_TRUE(trim::isTrimmed(window(0, 99.9)));
    EXPECT_DOUBLE_EQ(trim::endX(window(0, 0)), 800);
}

}  // namespace
}  // namespace mirvo::app
