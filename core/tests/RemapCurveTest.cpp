#include "core/RemapCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace mirvo;

constexpr double kRamp = 0.35;

TEST(RemapCurve, NoSegmentsMapsEverythingToZero) {
    const RemapCurve c({}, kRamp);
    EXPECT_EQ(c.sampleCount(), 0u);
    EXPECT_EQ(c.outputDuration(), 0);
    for (double t : {-1.0, 0.0, 3.0}) {
        EXPECT_EQ(c.sourceTime(t), 0);
        EXPECT_EQ(c.outputTime(t), 0);
        EXPECT_FALSE(c.contains(t));
    }
}

struct Conversion {
    double from, to;
};
struct WorkedExample {
    const char* name;
    std::vector<SpeedSegment> segments;
    std::size_t samples;
    double outputDuration;
    double durationTolerance;
    std::vector<Conversion> toOutput;  // source → output
    std::vector<Conversion> toSource;  // output → source
    double tolerance;
};

TEST(RemapCurve, WorkedExamples) {
    const WorkedExample examples[] = {
        {"one segment at 1x", {{0, 10, 1}}, 501, 10, 1e-9, {{5, 5}}, {{5, 5}}, 1e-9},
        {"one segment at 2x, no ramps", {{0, 10, 2}}, 501, 5, 1e-9, {{5, 2.5}}, {{2.5, 5}}, 1e-9},
        {"two joined segments ease through the join",
         {{0, 10, 1}, {10, 20, 4}},
         1001,
         12.5984,
         5e-5,
         {{10, 9.9672}},
         {},
         5e-5},
        {"a cut holds output time still",
         {{0, 5, 1}, {8, 10, 1}},
         352,
         7,
         1e-12,
         {{6.5, 5}, {5, 5}, {8, 5}, {0, 0}},
         {{5, 8}, {4.99, 4.99}},
         1e-9},
        {"out of range clamps to the ends",
         {{2, 4, 1}},
         101,
         2,
         1e-9,
         {{1, 0}, {99, 2}},
         {{-1, 2}, {99, 4}},
         1e-12},
    };
    for (const WorkedExample& e : examples) {
        SCOPED_TRACE(e.name);
        const RemapCurve c(e.segments, kRamp);
        EXPECT_EQ(c.sampleCount(), e.samples);
        EXPECT_NEAR(c.outputDuration(), e.outputDuration, e.durationTolerance);
        for (const Conversion& v : e.toOutput)
            EXPECT_NEAR(c.outputTime(v.from), v.to, e.tolerance) << "source " << v.from;
        for (const Conversion& v : e.toSource)
            EXPECT_NEAR(c.sourceTime(v.from), v.to, e.tolerance) << "output " << v.from;
    }
}

TEST(RemapCurve, RampRatesMeetAtTheJoin) {
    const RemapCurve c({{0, 10, 1}, {10, 20, 4}}, kRamp);
    const auto& src = c.sourceSamples();
    const auto& out = c.outputSamples();
    // Slope (output per source second) of the sample interval that ends or starts at source x.
    auto slopeAt = [&](double x) {
        for (std::size_t i = 1; i < src.size(); ++i)
            if (src[i] > x) return (out[i] - out[i - 1]) / (src[i] - src[i - 1]);
        return 0.0;
    };
    EXPECT_NEAR(slopeAt(5), 1.0, 1e-12);      // plain 1x well before the join
    EXPECT_NEAR(slopeAt(9.80), 1.0, 1e-3);    // the ramp starts 0.175 s before the join
    EXPECT_NEAR(slopeAt(9.99), 0.625, 0.01);  // mean of 1 and 1/4 at the join
    EXPECT_NEAR(slopeAt(10.0), 0.625, 0.01);
    EXPECT_NEAR(slopeAt(10.72), 0.25, 1e-3);  // and 0.7 s after it, 1/4
    for (std::size_t i = 1; i < src.size(); ++i) {
        ASSERT_GT(src[i], src[i - 1]);
        ASSERT_GT(out[i], out[i - 1]);
    }
}

TEST(RemapCurve, ContainsKeptMaterialOnly) {
    const RemapCurve c({{0, 5, 1}, {8, 10, 1}}, kRamp);
    struct Case {
        double s;
        bool kept;
    };
    const Case cases[] = {{6.5, false}, {5, false},    {8, true},     {10, true},
                          {0, true},    {-0.1, false}, {10.1, false}, {std::nan(""), false},
                          {2.5, true}};
    for (const Case& k : cases) EXPECT_EQ(c.contains(k.s), k.kept) << k.s;
}

TEST(RemapCurve, NoTimeMapsToNoTime) {
    const double nan = std::nan("");
    for (const std::vector<SpeedSegment>& segments :
         {std::vector<SpeedSegment>{{0, 5, 1}, {8, 10, 2}}, std::vector<SpeedSegment>{{2, 4, 1}}}) {
        const RemapCurve c(segments, kRamp);
        EXPECT_TRUE(std::isnan(c.outputTime(nan)));
        EXPECT_TRUE(std::isnan(c.sourceTime(nan)));
    }
    // Without samples every time maps to 0, NaN too.
    EXPECT_EQ(RemapCurve({}, kRamp).outputTime(nan), 0);
    EXPECT_EQ(RemapCurve({}, kRamp).sourceTime(nan), 0);
}

TEST(RemapCurve, SegmentOrderDoesNotMatter) {
    const RemapCurve a({{0, 5, 1}, {8, 10, 2}}, kRamp);
    const RemapCurve b({{8, 10, 2}, {0, 5, 1}}, kRamp);
    EXPECT_EQ(a.sourceSamples(), b.sourceSamples());
    EXPECT_EQ(a.outputSamples(), b.outputSamples());
}

TEST(RemapCurve, ShortSegmentGetsTwoSteps) {
    const RemapCurve c({{0, 0.03, 1}}, kRamp);
    ASSERT_EQ(c.sampleCount(), 3u);
    EXPECT_NEAR(c.sourceSamples()[0], 0, 1e-15);
    EXPECT_NEAR(c.sourceSamples()[1], 0.015, 1e-15);
    EXPECT_NEAR(c.sourceSamples()[2], 0.03, 1e-15);
}

TEST(RemapCurve, UnplayableSegmentsAreIgnored) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    const std::vector<SpeedSegment> junk = {
        {nan, 5, 1}, {0, inf, 1}, {0, 5, 0},          {0, 5, -2}, {0, 5, nan},
        {0, 5, inf}, {5, 4, 1},   {-1e308, 1e308, 1},  // finite bounds, but a length that is not
    };
    for (const SpeedSegment& s : junk) {
        SCOPED_TRACE(::testing::Message()
                     << s.sourceStart << ".." << s.sourceEnd << " @" << s.speed);
        const RemapCurve c({s, {20, 22, 1}}, kRamp);
        EXPECT_EQ(c.sampleCount(), 101u);
        EXPECT_NEAR(c.outputDuration(), 2, 1e-9);
    }
    // A non-finite ramp duration makes no ramps rather than NaN times.
    const RemapCurve c({{0, 1, 1}, {1, 2, 2}}, nan);
    EXPECT_NEAR(c.outputDuration(), 1.5, 1e-9);
}

TEST(RemapCurve, SampleCountIsBoundedForHugeSpans) {
    // A stored plan claiming ten years of kept material must not exhaust memory.
    const RemapCurve c({{0, 3.15e8, 1}, {3.15e8, 6.3e8, 2}}, kRamp);
    EXPECT_LE(c.sampleCount(), RemapCurve::kMaxSamples + 2);
    EXPECT_NEAR(c.outputDuration(), 3.15e8 + 1.575e8, 1e3);
    const double mid = c.outputTime(1e8);
    EXPECT_NEAR(c.sourceTime(mid), 1e8, 1e3);
}

}  // namespace
