#include <gtest/gtest.h>

#include "planner/EditPlanner.h"

namespace {

using namespace mirvo;
using namespace mirvo::EditPlanner;
using Kind = Moment::Kind;

Moment moment(Kind kind, double start, double end) { return Moment{kind, start, end, {100, 100}}; }

void expectSegments(const std::vector<SpeedSegment>& actual,
                    const std::vector<SpeedSegment>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[i].sourceStart, expected[i].sourceStart, 1e-9);
        EXPECT_NEAR(actual[i].sourceEnd, expected[i].sourceEnd, 1e-9);
        EXPECT_NEAR(actual[i].speed, expected[i].speed, 1e-9);
    }
}

TEST(SpeechRanges, PadSortAndMerge) {
    const std::vector<TranscriptSegment> transcript{
        {5, 6, "b"}, {1, 2, "a"}, {6.4, 7, "c"}, {20, 21, "d"}};
    EXPECT_EQ(speechRanges(transcript, 0.25),
              (std::vector<Range>{{0.75, 2.25}, {4.75, 7.25}, {19.75, 21.25}}));
    EXPECT_EQ(speechRanges({{0.1, 0.2, "x"}}, 0.25), (std::vector<Range>{{-0.15, 0.45}}));
    EXPECT_TRUE(speechRanges({}, 0.25).empty());
}

TEST(BuildTimeRemap, TrimsCutsAndSpeedsUp) {
    PlanConfig config;
    PlanConfig noIdleCut;
    noIdleCut.idleThreshold = 1e9;
    // A pause of exactly threshold + handles: 1.5 + 0.25 + 0.5 = 2.25 (all exact in binary).
    PlanConfig exact;
    exact.idleThreshold = 1.5;
    exact.preHandle = 0.25;
    exact.postHandle = 0.5;

    struct Case {
        const char* what;
        std::vector<Moment> moments;
        double duration;
        PlanConfig config;
        std::vector<Range> speech;
        std::vector<SpeedSegment> expected;
    };
    const Case cases[] = {
        {"no moments keep everything", {}, 30, config, {}, {{0, 30, 1}}},
        {"idle cutting off still trims", {moment(Kind::click, 5, 5.12), moment(Kind::click, 20, 20.12)},
         30, noIdleCut, {}, {{4.1, 21.42, 1}}},
        {"an idle gap is cut between the handles",
         {moment(Kind::click, 5, 5.12), moment(Kind::click, 20, 20.12)}, 30, config, {},
         {{4.1, 5.72, 1}, {19.55, 21.42, 1}}},
        {"a pause of exactly the limit is kept",
         {moment(Kind::click, 4, 4.5), moment(Kind::click, 6.75, 7)}, 30, exact, {},
         {{3.1, 8.3, 1}}},
        {"a longer pause is cut",
         {moment(Kind::click, 4, 4.5), moment(Kind::click, 6.875, 7)}, 30, exact, {},
         {{3.1, 5.0, 1}, {6.625, 8.3, 1}}},
        {"speech in an idle gap splits the cut",
         {moment(Kind::click, 5, 5.12), moment(Kind::click, 20, 20.12)}, 30, config, {{10, 11}},
         {{4.1, 5.72, 1}, {10, 11, 1}, {19.55, 21.42, 1}}},
        {"a cut shorter than 0.6 s after removing speech is dropped",
         {moment(Kind::click, 5, 5.12), moment(Kind::click, 8.5, 8.62)}, 30, config, {{6.1, 7.6}},
         {{4.1, 9.92, 1}}},
        {"speech before the first moment moves the start back", {moment(Kind::click, 10, 10.12)},
         30, config, {{4, 6}}, {{4, 11.42, 1}}},
        {"speech after the last moment extends the end", {moment(Kind::click, 2, 2.12)}, 30,
         config, {{14, 16}}, {{1.1, 16.4, 1}}},
        {"but never past the recording", {moment(Kind::click, 2, 2.12)}, 16.2, config, {{14, 16}},
         {{1.1, 16.2, 1}}},
        {"typing plays fast inside its handles", {moment(Kind::typing, 2, 6)}, 30, config, {},
         {{1.1, 2.15, 1}, {2.15, 5.9, 2.4}, {5.9, 7.3, 1}}},
        {"speech inside typing splits the speed-up", {moment(Kind::typing, 2, 6)}, 30, config,
         {{3.5, 4}},
         {{1.1, 2.15, 1}, {2.15, 3.5, 2.4}, {3.5, 4, 1}, {4, 5.9, 2.4}, {5.9, 7.3, 1}}},
        {"a typing piece under 0.2 s is not sped up", {moment(Kind::typing, 2, 2.44)}, 30, config,
         {}, {{1.1, 3.74, 1}}},
        {"a typing piece just over 0.2 s is", {moment(Kind::typing, 2, 2.5)}, 30, config, {},
         {{1.1, 2.15, 1}, {2.15, 2.4, 2.4}, {2.4, 3.8, 1}}},
        {"overlapping speed pieces: the earlier start decides",
         {moment(Kind::typing, 2, 5), moment(Kind::scroll, 3, 6)}, 30, config, {},
         {{1.1, 2.15, 1}, {2.15, 4.9, 2.4}, {4.9, 6, 1.6}, {6, 7.3, 1}}},
        {"moments beyond the end leave nothing", {moment(Kind::click, 50, 50.12)}, 30, config, {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectSegments(buildTimeRemap(c.moments, c.duration, c.config, c.speech), c.expected);
    }
}

TEST(Subtract, RemovesRangesAndDropsSlivers) {
    const std::vector<SpeedSegment> segments{{1, 5, 1}, {5, 8, 2.4}, {10, 12, 1}};
    struct Case {
        const char* what;
        std::vector<Overrides::SourceRange> removed;
        std::vector<SpeedSegment> expected;
    };
    const Case cases[] = {
        {"nothing removed", {}, segments},
        {"a range across a join keeps each side's speed",
         {{4, 6}},
         {{1, 4, 1}, {6, 8, 2.4}, {10, 12, 1}}},
        {"the whole kept range", {{0, 20}}, {}},
        {"slivers are dropped", {{1.04, 5}, {5, 7.97}, {10.1, 12}}, {{10, 10.1, 1}}},
        {"empty and reversed ranges are ignored", {{3, 3}, {4, 2}}, segments},
        {"ranges apply one after another", {{2, 3}, {2.5, 4}}, {{1, 2, 1}, {4, 5, 1}, {5, 8, 2.4}, {10, 12, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectSegments(subtract(segments, c.removed), c.expected);
    }
    // Slivers already in the input survive when nothing is removed.
    expectSegments(subtract({{1, 1.01, 1}}, {}), {{1, 1.01, 1}});
}

TEST(SnapToBeats, StretchesRunsOntoTheBeat) {
    struct Case {
        const char* what;
        std::vector<SpeedSegment> segments;
        double period;
        std::vector<double> speeds;
    };
    const Case cases[] = {
        {"ends 0.1 s before a beat: slowed to land on it", {{0, 3.9, 1}}, 0.5, {0.975}},
        {"already on a beat", {{0, 4, 1}}, 0.5, {1}},
        {"nearest beat too far", {{0, 3.5, 1}}, 1.0, {1}},
        {"the factor never drops below 0.9", {{0, 1, 1}}, 1.2, {0.9}},
        {"a period of 0.2 s is too short to follow", {{0, 3.9, 1}}, 0.2, {1}},
        {"joined segments move together", {{0, 2, 1}, {2, 3.9, 1}}, 0.5, {0.975, 0.975}},
        // First run: 3.9 → 4.0 (0.975). Second starts at output 4.0 and lasts 2.1: its end 6.1
        // snaps to 6.0, delta 2.0, factor 1.05.
        {"each run is placed after the snapped ones before it", {{0, 3.9, 1}, {10, 12.1, 1}}, 0.5,
         {0.975, 1.05}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto snapped = snapToBeats(c.segments, c.period, 0.22);
        ASSERT_EQ(snapped.size(), c.speeds.size());
        for (std::size_t i = 0; i < snapped.size(); ++i) {
            EXPECT_NEAR(snapped[i].speed, c.speeds[i], 1e-9) << i;
            EXPECT_EQ(snapped[i].sourceStart, c.segments[i].sourceStart);
            EXPECT_EQ(snapped[i].sourceEnd, c.segments[i].sourceEnd);
        }
    }
    EXPECT_TRUE(snapToBeats({}, 0.5, 0.22).empty());
}

}  // namespace
