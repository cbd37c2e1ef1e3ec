// The pure parts of the preview's transport and edit timeline: stamps, steps, zoom bars, cuts
// and the filmstrip's refresh rule.
#include "app/preview/TimelineData.h"

#include <gtest/gtest.h>

#include <limits>

namespace mirvo::app::timeline {
namespace {

TEST(TimelineData, StampReadsMinutesAndTenthsOfSeconds) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double t;
        const char* text;
    } cases[] = {
        {0, "0:00.0"},          {5, "0:05.0"},    {5.26, "0:05.3"},
        {75.3, "1:15.3"},       {600, "10:00.0"}, {3599.9, "59:59.9"},
        // A time that rounds up to the next minute reads as that minute, never "0:60.0".
        {59.96, "1:00.0"},      {119.99, "2:00.0"}, {-0.04, "0:00.0"},
        {std::nan(""), "0:00"}, {inf, "0:00"},    {-inf, "0:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(stamp(c.t).toStdString(), c.text) << c.t;
    EXPECT_EQ(scrubHint(75.3, 2259).toStdString(), "1:15.3 · frame 2259");
}

TEST(TimelineData, StepFrameRateIsThePlansAtLeastOne) {
    EXPECT_EQ(stepFrameRate(nullptr), 30);
    EditPlan plan;
    for (auto [fps, rate] :
         {std::pair{60.0, 60.0}, {24.0, 24.0}, {0.5, 1.0}, {0.0, 1.0}, {std::nan(""), 1.0}}) {
        plan.output.fps = fps;
        EXPECT_EQ(stepFrameRate(&plan), rate) << fps;
    }
}

TEST(TimelineData, StepTargetStaysBetweenTheFirstAndLastFrame) {
    const struct {
        double tOut, duration, rate;
        int frames;
        double toT;
        long long toFrame;
    } cases[] = {
        {1.0, 10, 30, 1, 31.0 / 30, 31},
        {1.0, 10, 30, -1, 29.0 / 30, 29},
        {0, 10, 30, -1, 0, 0},
        {10, 10, 30, 1, 10, 300},
        {9.99, 10, 30, 5, 10, 300},
        {10.01, 10.02, 30, 0, 10.0, 300},  // the last whole frame lies before the end
        {3.7, 10, 1, 1, 4, 4},
        {0.5, 0.5, 30, 1, 0.5, 15},
    };
    for (const auto& c : cases) {
        const StepTarget target = stepTarget(c.tOut, c.duration, c.rate, c.frames);
        EXPECT_NEAR(target.tOut, c.toT, 1e-9) << c.tOut << " + " << c.frames;
        EXPECT_EQ(target.frame, c.toFrame) << c.tOut << " + " << c.frames;
    }
}

using Bar = LivePreviewEngine::ZoomBar;

// The zoom lane of a 10 s timeline without cuts, from `moments` and the camera's key frames.
std::vector<Bar> lane(std::vector<FocusMoment> moments, std::vector<CameraKeyframe> keys = {},
                      const Overrides& overrides = {}) {
    EditPlan plan;
    plan.timeRemap = {{0, 10, 1}};
    plan.focusMoments = std::move(moments);
    plan.camera = std::move(keys);
    return zoomBars(plan, RemapCurve(plan.timeRemap, kPlanRampDuration), 10, overrides);
}

FocusMoment moment(double at, double zoom, std::optional<double> hold = {},
                   std::string kind = "click") {
    FocusMoment m;
    m.sourceTime = at;
    m.zoom = zoom;
    m.hold = hold;
    m.kind = std::move(kind);
    return m;
}

CameraKeyframe key(double tOut, double zoom) {
    return {tOut, {0, 0}, zoom};
}

void expectSpans(const std::vector<Bar>& bars, std::vector<std::pair<double, double>> spans) {
    ASSERT_EQ(bars.size(), spans.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        EXPECT_NEAR(bars[i].tOut, spans[i].first, 1e-9) << "bar " << i;
        EXPECT_NEAR(bars[i].tOutEnd, spans[i].second, 1e-9) << "bar " << i;
    }
}

TEST(TimelineData, ZoomBarsSpanTheMomentOrTheCamerasKeyFrames) {
    const struct {
        const char* name;
        std::vector<FocusMoment> moments;
        std::vector<CameraKeyframe> keys;
        std::vector<std::pair<double, double>> spans;
    } cases[] = {
        {"a zoom of 1.0 or barely more draws nothing", {moment(5, 1.0), moment(6, 1.01)}, {}, {}},
        {"lead, default length", {moment(5, 2)}, {}, {{4.65, 6.25}}},
        {"early moment starts at 0", {moment(0.2, 1.5)}, {}, {{0, 1.6}}},
        {"late moment ends with the timeline", {moment(9.5, 2)}, {}, {{9.15, 10}}},
        {"a hold sets the end", {moment(5, 2, 3.0)}, {}, {{4.65, 8}}},
        {"key frame near the lead, ended by the zoom-out",
         {moment(5, 2)},
         {key(0, 1), key(4.5, 2), key(5.5, 2.5), key(7, 1.995), key(8, 1.0)},
         {{4.5, 8}}},
        {"ended by a lower level", {moment(5, 2)}, {key(4.5, 2), key(7, 1.5)}, {{4.5, 7}}},
        {"no zoom-out: the next key frame",
         {moment(5, 2)},
         {key(4.5, 2), key(5.5, 2.5)},
         {{4.5, 5.5}}},
        {"no zoom-out, last key frame: the end", {moment(5, 2)}, {key(4.8, 2)}, {{4.8, 10}}},
        {"key frames out of order are sorted",
         {moment(5, 2)},
         {key(8, 1), key(4.5, 2)},
         {{4.5, 8}}},
        {"of key frames on both sides of the lead, the earliest",
         {moment(5, 2)},
         {key(8, 1), key(4.9, 2), key(4.4, 2)},
         {{4.4, 8}}},
        {"a key frame too early, the next one near",
         {moment(5, 2)},
         {key(4.2, 2), key(4.8, 2), key(9, 1)},
         {{4.8, 9}}},
        {"key frames 0.35 s off are no match",
         {moment(5, 2)},
         {key(4.3, 2), key(5, 1)},
         {{4.65, 6.25}}},
        {"a hold wins over the key frames' end",
         {moment(5, 2, 2.0)},
         {key(4.5, 2), key(6, 1)},
         {{4.5, 7}}},
        {"at least 0.2 s long", {moment(5, 2)}, {key(4.6, 2), key(4.65, 1)}, {{4.6, 4.8}}},
        {"sorted by start, overlaps cut back",
         {moment(2.45, 1.5), moment(2.35, 1.5)},
         {},
         {{2.0, 2.15}, {2.1, 3.7}}},
        {"overlap ends just before the next",
         {moment(2.35, 1.5), moment(3.35, 1.5)},
         {},
         {{2.0, 2.96}, {3.0, 4.6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectSpans(lane(c.moments, c.keys), c.spans);
    }
}

TEST(TimelineData, ZoomBarsCarryTheUsersEdits) {
    Overrides overrides;
    overrides.disabledZoomSourceTimes = {5.1};
    overrides.zoomEdits = {{.sourceTime = 7.2, .level = 3.0}};
    FocusMoment moved = moment(7, 2);
    moved.effectiveSourceTime = 7.5;
    const auto bars = lane({moment(5, 2), moved, moment(2, 1.8, 1.0, "added")},
                           {key(4.5, 2), key(6, 1), key(7.2, 2), key(8.5, 1)}, overrides);
    ASSERT_EQ(bars.size(), 3u);

    EXPECT_EQ(bars[0].sourceTime, 2);
    EXPECT_TRUE(bars[0].added);
    EXPECT_TRUE(bars[0].enabled);
    EXPECT_FALSE(bars[0].edited);

    // Disabled: no key frame matching, so it keeps the span of its moment.
    EXPECT_EQ(bars[1].sourceTime, 5);
    EXPECT_FALSE(bars[1].enabled);
    EXPECT_NEAR(bars[1].tOut, 4.65, 1e-9);
    EXPECT_NEAR(bars[1].tOutEnd, 6.25, 1e-9);

    // Moved by the user: starts from its effective time, known by its planned one.
    EXPECT_EQ(bars[2].sourceTime, 7);
    EXPECT_EQ(bars[2].effTime, 7.5);
    EXPECT_TRUE(bars[2].edited);
    EXPECT_TRUE(bars[2].enabled);
    EXPECT_NEAR(bars[2].tOut, 7.2, 1e-9);
    EXPECT_NEAR(bars[2].tOutEnd, 8.5, 1e-9);
    EXPECT_EQ(bars[2].zoom, 2);
}

TEST(TimelineData, ZoomBarsFollowTheTimelinesTimeMap) {
    // Two seconds cut out at 3–5: a moment at 6 s of source sits at 4 s of the timeline.
    EditPlan plan;
    plan.timeRemap = {{0, 3, 1}, {5, 10, 1}};
    plan.focusMoments = std::vector{moment(6, 2)};
    const RemapCurve remap(plan.timeRemap, kPlanRampDuration);
    const auto bars = zoomBars(plan, remap, remap.outputDuration(), {});
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_NEAR(bars[0].tOut, remap.outputTime(6) - 0.35, 1e-9);
    EXPECT_LT(bars[0].tOut, 5);

    plan.focusMoments.reset();
    EXPECT_TRUE(zoomBars(plan, remap, 8, {}).empty());
}

TEST(TimelineData, CutsMarkGapsInSourceTime) {
    const struct {
        const char* name;
        std::vector<SpeedSegment> segments;
        std::vector<double> cuts;
    } cases[] = {
        {"none", {}, {}},
        {"one range", {{0, 10, 1}}, {}},
        {"contiguous", {{0, 4, 1}, {4, 6, 2}, {6, 10, 1}}, {}},
        {"a gap of 0.005 s is no cut", {{0, 5, 1}, {5.005, 10, 1}}, {}},
        {"a gap over 0.01 s is", {{0, 5, 1}, {5.02, 10, 1}}, {5}},
        {"sped-up ranges count at their speed", {{0, 4, 2}, {5, 7, 1}, {8, 10, 1}}, {2, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = cuts(c.segments);
        ASSERT_EQ(got.size(), c.cuts.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.cuts[i], 1e-9);
    }
}

TEST(TimelineData, ThumbnailTimesAreSliceMiddlesInSourceTime) {
    auto times = thumbnailTimes(18, nullptr);
    ASSERT_EQ(times.size(), 18u);
    EXPECT_DOUBLE_EQ(times.front(), 0.5);
    EXPECT_DOUBLE_EQ(times.back(), 17.5);

    // Trimmed to 5–23: the timeline's slices land 5 s later in the source.
    const RemapCurve remap({{5, 23, 1}}, kPlanRampDuration);
    times = thumbnailTimes(18, &remap);
    EXPECT_NEAR(times.front(), 5.5, 1e-9);
    EXPECT_NEAR(times[9], 14.5, 1e-9);
}

TEST(TimelineData, ThumbnailsReloadOnlyWhenTheirTimesMove) {
    const std::vector<double> now = thumbnailTimes(10, nullptr);
    auto shifted = [&](double by) {
        auto t = now;
        t[17] += by;
        return t;
    };
    EXPECT_FALSE(thumbnailsNeedReload(now, now, true));
    EXPECT_FALSE(thumbnailsNeedReload(now, shifted(0.09), true));
    EXPECT_FALSE(thumbnailsNeedReload(now, shifted(-0.09), true));
    EXPECT_TRUE(thumbnailsNeedReload(now, shifted(0.11), true));
    EXPECT_TRUE(thumbnailsNeedReload(now, now, false)) << "none shown yet";
    EXPECT_TRUE(thumbnailsNeedReload({}, now, true));
    EXPECT_TRUE(thumbnailsNeedReload(now, thumbnailTimes(12, nullptr), true)) << "grown timeline";
    EXPECT_TRUE(thumbnailsNeedReload(now, shifted(std::nan("")), true));
}

}  // namespace
}  // namespace mirvo::app::timeline
