#include <gtest/gtest.h>

#include <chrono>

#include "app/model/system/ProgressThrottle.h"

namespace mirvo::app {
namespace {

using namespace std::chrono_literals;

// Reports at the given times (ms from the first) and fractions; whether each went on.
TEST(ProgressThrottle, LetsOneReportThroughPerIntervalAndAlwaysTheEnd) {
    const struct {
        int atMs;
        double fraction;
        bool due;
        const char* why;
    } reports[] = {
        {0, 0.0, true, "the first"},
        {5, 0.1, false, "too soon"},
        {15, 0.2, false, "still too soon"},
        {16, 0.3, true, "an interval after the last let through"},
        {20, 0.4, false, "too soon after that one"},
        {21, 1.0, true, "the end, however soon"},
        {22, 1.0, true, "the end again"},
        {60, 0.5, true, "long after"},
    };
    ProgressThrottle throttle;
    const auto start = ProgressThrottle::Clock::time_point{} + 1h;
    for (const auto& r : reports)
        EXPECT_EQ(throttle.due(r.fraction, start + std::chrono::milliseconds(r.atMs)), r.due)
            << r.why;
}

}  // namespace
}  // namespace mirvo::app
