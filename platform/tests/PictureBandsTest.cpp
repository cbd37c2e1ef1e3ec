#include "platform/PictureBands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace mirvo::platform {
namespace {

struct Calls {
    std::mutex mutex;
    std::vector<std::pair<int, int>> ranges;

    void add(int from, int to) {
        const std::lock_guard lock(mutex);
        ranges.emplace_back(from, to);
    }
    // Whether the ranges cover 0..units once each, without gaps or overlaps.
    bool tile(int units) {
        std::sort(ranges.begin(), ranges.end());
        int next = 0;
        for (const auto& [from, to] : ranges) {
            if (from != next || to < from) return false;
            next = to;
        }
        return next == units;
    }
};

TEST(PictureBands, EveryUnitOnceInTheExpectedBands) {
    const std::int64_t big = 1920 * 1080, small = kMinBandedPixels - 1;
    struct Case {
        int units;
        std::int64_t pixels;
        int openCvThreads;  // 0: as OpenCV chooses
        std::size_t bands;
    };
    const Case cases[] = {
        {1080, big, 0, kMaxPictureBands},
        {541, big, 0, kMaxPictureBands},  // odd: the bands differ by one unit
        {1, big, 0, 1},                   // fewer units than bands
        {0, big, 0, 1},
        {360, small, 0, 1},
        {1080, big, 1, 1},  // OpenCV told to use one thread
    };
    const int previous = cv::getNumThreads();
    for (const Case& c : cases) {
        if (c.openCvThreads) cv::setNumThreads(c.openCvThreads);
        Calls calls;
        inBands(c.units, c.pixels, [&](int from, int to) { calls.add(from, to); });
        cv::setNumThreads(previous);
        EXPECT_EQ(calls.ranges.size(), c.bands) << c.units << " units, " << c.pixels << " px";
        EXPECT_TRUE(calls.tile(c.units)) << c.units << " units, " << c.pixels << " px";
    }
}

// A band that throws on another thread must neither end the process nor leave the other bands
// running after the caller has moved on.
TEST(PictureBands, ABandsExceptionReachesTheCallerAfterEveryBand) {
    for (const int failing : {0, 1}) {
        Calls calls;
        EXPECT_THROW(inBands(100, std::int64_t{1920} * 1080,
                             [&](int from, int to) {
                                 if (from == failing * 50) throw std::runtime_error("band");
                                 calls.add(from, to);
                             }),
                     std::runtime_error);
        ASSERT_EQ(calls.ranges.size(), 1u) << "failing band " << failing;
        EXPECT_EQ(calls.ranges.front().first, (1 - failing) * 50);
    }
}

}  // namespace
}  // namespace mirvo::platform
