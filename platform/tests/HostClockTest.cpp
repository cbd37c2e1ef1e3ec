#include "platform/HostClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(HostClock, AdvancesMonotonicallyWithRealTime) {
    const double a = mirvo::platform::hostTimeSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double b = mirvo::platform::hostTimeSeconds();
    EXPECT_GT(a, 0);
    EXPECT_GE(b - a, 0.019);
    // Far less than a second of drift for a 20 ms sleep; a wrong unit (ns, ms) would be way off.
    EXPECT_LT(b - a, 1.0);
}

}  // namespace
