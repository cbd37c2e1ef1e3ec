#include "platform/Processors.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/tests/OneCore.h"

namespace {

// The export sizes its composing threads by this count and x264 sizes its own by the same
// affinity: a process pinned to one processor must not count the whole machine.
TEST(Processors, CountsOnlyThoseTheProcessMayRunOn) {
    EXPECT_GE(mirvo::platform::usableProcessors(), 1);
    EXPECT_LE(mirvo::platform::usableProcessors(),
              static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    const mirvo::testing::OneCore oneCore;
    ASSERT_TRUE(oneCore.kept());
    EXPECT_EQ(mirvo::platform::usableProcessors(), 1);
}

}  // namespace
