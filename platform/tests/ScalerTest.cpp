#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>

#include "platform/media/MediaHandles.h"
#include "platform/tests/OneCore.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace mirvo::platform {
namespace {

// Bytes allocated and not yet freed: the sanitizer's own count in the ASan build, where it takes
// over malloc, glibc's otherwise.
std::size_t allocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Every export makes scalers (the GIF's two decoding passes, a webcam's pictures); on one core
// each one made and freed used to leave 944 bytes behind.
TEST(Scaler, MadeAndFreedOnOneCoreLeavesNothingBehind) {
#if !defined(__SANITIZE_ADDRESS__)
    // glibc's counters moved by thousands of bytes from one run to the next (with the output sent
    // to a file, as ctest does), far more than the leak measured; the sanitizer's count is exact.
    GTEST_SKIP() << "measured in the sanitizer build, whose allocation count is exact";
#endif
    const mirvo::testing::OneCore oneCore;
    ASSERT_TRUE(oneCore.kept());
    const auto make = [] {
        return makeScaler(64, 48, AV_PIX_FMT_YUV420P, AV_PIX_FMT_RGB32, AVCOL_SPC_BT709, false, 0,
                          32, 24);
    };
    // swscale's tables are made on first use, and the allocator settles.
    for (int i = 0; i < 10; ++i) make();
    const std::size_t before = allocatedBytes();
    for (int i = 0; i < 20; ++i) make();
    const std::size_t after = allocatedBytes();
    // A quarter of what the lost set-ups came to; the allocator's own keeping stays far below.
    EXPECT_LT(after, before + 5 * 944) << (after - before) << " bytes more after 20 scalers";
}

}  // namespace
}  // namespace mirvo::platform
