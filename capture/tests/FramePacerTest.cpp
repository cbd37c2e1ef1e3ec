#include "capture/FramePacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace {

using mirvo::capture::FrameGaps;
using mirvo::capture::FramePacer;

constexpr double kTick = 1.0 / 60;
constexpr std::size_t kQueueDepth = 8;

// A grab at every tick of a screen that changes on every one, into a queue of kQueueDepth drained
// by one encoder that takes `cost(t)` seconds a picture: what was kept, and what a full queue
// dropped beside the pacer's own choice.
struct Take {
    std::vector<double> kept;
    int fullQueueDrops = 0;
    FrameGaps gaps;
};

template <class Cost>
Take record(FramePacer& pacer, double seconds, Cost cost, double tick = kTick) {
    Take take;
    std::deque<double> queue;
    double freeAt = 0;  // when the encoder is done with what it has
    for (int i = 0; i * tick < seconds; ++i) {
        const double t = i * tick;
        // The encoder takes what waits, one after the other, up to now.
        while (!queue.empty() && std::max(freeAt, queue.front()) <= t) {
            const double start = std::max(freeAt, queue.front());
            const double c = cost(start);
            if (queue.front() <= freeAt) pacer.drained(c);
            freeAt = start + c;
            queue.pop_front();
        }
        const bool keep = pacer.keep(t, queue.size());
        if (keep && queue.size() < kQueueDepth) {
            queue.push_back(t);
            pacer.kept(t);
            take.kept.push_back(t);
        } else {
            if (keep) ++take.fullQueueDrops;
            pacer.dropped(t);
        }
    }
    take.gaps = pacer.gaps();
    return take;
}

// The longest step between kept pictures from `from` on.
double longestStep(const std::vector<double>& kept, double from) {
    double longest = 0;
    for (std::size_t i = 1; i < kept.size(); ++i)
        if (kept[i - 1] >= from) longest = std::max(longest, kept[i] - kept[i - 1]);
    return longest;
}

double keptPerSecond(const std::vector<double>& kept, double from, double to) {
    return static_cast<double>(std::count_if(kept.begin(), kept.end(),
                                             [&](double t) { return t >= from && t < to; })) /
           (to - from);
}

TEST(FramePacer, AnEncoderThatFallsBehindGetsAnEvenRateItKeepsUpWith) {
    struct Case {
        const char* name;
        double cost;  // encoder seconds a picture
        int spacing;  // most ticks between kept pictures once settled
    };
    const Case cases[] = {
        {"keeps up", 0.012, 1},
        {"just too slow for every tick", 0.020, 2},
        {"a third of the ticks", 0.040, 3},
        {"twelve a second of sixty", 0.070, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacer pacer(kTick);
        const Take take = record(pacer, 20, [&](double) { return c.cost; });
        // After the first second the kept pictures are a spacing apart, or a tick less while a
        // shorter one is tried: no runs and gaps, and no picture finds the queue full.
        const double settled = 1;
        double shortest = 1, longest = 0;
        for (std::size_t i = 1; i < take.kept.size(); ++i) {
            if (take.kept[i - 1] < settled) continue;
            shortest = std::min(shortest, take.kept[i] - take.kept[i - 1]);
            longest = std::max(longest, take.kept[i] - take.kept[i - 1]);
        }
        EXPECT_LE(longest, c.spacing * kTick + 1e-9);
        EXPECT_GE(shortest, std::max(1, c.spacing - 1) * kTick - 1e-9);
        EXPECT_EQ(take.fullQueueDrops, 0);
        // As many as the encoder can take at that spacing.
        EXPECT_GE(keptPerSecond(take.kept, settled, 19), 60.0 / c.spacing - 0.5);
        EXPECT_LE(keptPerSecond(take.kept, settled, 19), 1 / c.cost);
        if (c.spacing == 1) {
            EXPECT_EQ(take.gaps, FrameGaps{});
        } else {
            EXPECT_GE(take.gaps.keptRate, 60.0 / c.spacing - 0.5);
            EXPECT_LE(take.gaps.longestGap, c.spacing * kTick + 1e-9);
        }
    }
}

TEST(FramePacer, ComesBackToEveryPictureWhenTheEncoderSpeedsUp) {
    FramePacer pacer(kTick);
    // A loaded machine for five seconds, then a quick one.
    const Take take = record(pacer, 20, [](double t) { return t < 5 ? 0.05 : 0.01; });
    EXPECT_EQ(pacer.spacing(), 1);
    EXPECT_EQ(take.fullQueueDrops, 0);
    EXPECT_NEAR(longestStep(take.kept, 15), kTick, 1e-9);
    // The gaps told are those of the slow stretch.
    EXPECT_NEAR(take.gaps.longestGap, 4 * kTick, 1e-9);
}

TEST(FramePacer, AMomentTheEncoderDidNotRunKeepsEveryPicture) {
    FramePacer pacer(kTick);
    // A quick encoder that loses its processor for a few ticks once: a short backlog, no drops.
    const Take take = record(pacer, 5, [](double t) { return t >= 1 && t < 1.02 ? 0.06 : 0.01; });
    EXPECT_EQ(pacer.spacing(), 1);
    EXPECT_EQ(take.kept.size(), 300u);
    EXPECT_EQ(take.gaps, FrameGaps{});
}

TEST(FramePacer, AStallOfAQuickEncoderCostsOnlyThePicturesItHeldUp) {
    struct Case {
        const char* name;
        double tick;
        double stalledUntil;  // the pictures started before this cost `stall` each
        double stall;
    };
    const Case cases[] = {
        // An encoder's first pictures, while its threads and buffers start: a backlog past the
        // stall limit.
        {"start-up at 60 a second", 1.0 / 60, 0.01, 0.2},
        // Two slow pictures at the start, then one more a second in: a backlog of a few pictures
        // behind an encoder measured slow so far.
        {"start-up at 30 a second", 1.0 / 30, 0.05, 0.115},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacer pacer(c.tick);
        const Take take = record(
            pacer, 6,
            [&](double start) {
                return start < c.stalledUntil || (start >= 1 && start < 1 + c.tick) ? c.stall
                                                                                    : 0.01;
            },
            c.tick);
        // Every picture again once the backlog has drained, a few ticks after each stall.
        EXPECT_EQ(pacer.spacing(), 1);
        EXPECT_NEAR(longestStep(take.kept, 1.5), c.tick, 1e-9);
        EXPECT_GE(keptPerSecond(take.kept, 0.5, 5.5), 1 / c.tick - 3);
        EXPECT_EQ(take.fullQueueDrops, 0);
    }
}

TEST(FramePacer, AStillOrSlowlyChangingScreenIsNeverCountedAsGaps) {
    FramePacer pacer(kTick);
    // A picture every half second, each one kept: the time between them is no gap.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(pacer.keep(i * 0.5, 0));
        pacer.kept(i * 0.5);
    }
    EXPECT_EQ(pacer.spacing(), 1);
    EXPECT_EQ(pacer.gaps(), FrameGaps{});
}

TEST(FramePacer, WithoutATickEveryPictureIsOffered) {
    FramePacer pacer(0);
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(pacer.keep(i * kTick, kQueueDepth)) << i;
    EXPECT_EQ(pacer.spacing(), 1);
}

}  // namespace
