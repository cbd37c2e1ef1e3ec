#include "platform/media/YuvToRgb.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using namespace mirvo::platform;

// Converts one row of four pixels; returns B, G, R, A per pixel.
std::array<std::uint8_t, 16> row(std::array<std::uint16_t, 4> y, std::array<std::uint16_t, 2> u,
                                 std::array<std::uint16_t, 2> v, YuvMatrix m) {
    std::array<std::uint8_t, 16> out{};
    yuv422p10ToBgra(y.data(), 8, u.data(), 4, v.data(), 4, out.data(), 16, 4, 1, m);
    return out;
}

TEST(YuvToRgb, LimitedRangeLevelsAndMatrices) {
    // Nominal white and black at both ends of the limited range, neutral chroma.
    const auto grey = row({940, 940, 64, 64}, {512, 512}, {512, 512}, YuvMatrix::bt709);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(grey[c], 255);
        EXPECT_EQ(grey[8 + c], 0);
    }
    EXPECT_EQ(grey[3], 255);
    // Pure red as BT.709 and BT.601 code it (10-bit limited): Y 250/324, Cb 409/347, Cr 960/960.
    struct Case {
        YuvMatrix m;
        std::uint16_t y, cb, cr;
    };
    for (const Case& c : {Case{YuvMatrix::bt709, 250, 409, 960}, Case{YuvMatrix::bt601, 324, 347, 960}}) {
        const auto red = row({c.y, c.y, c.y, c.y}, {c.cb, c.cb}, {c.cr, c.cr}, c.m);
        EXPECT_NEAR(red[2], 255, 2);
        EXPECT_NEAR(red[1], 0, 2);
        EXPECT_NEAR(red[0], 0, 2);
    }
}

TEST(YuvToRgb, ChromaIsInterpolatedBetweenItsSamples) {
    // Blue-ish at the first chroma sample, yellow-ish at the second: the odd pixel between them
    // takes their mean (neutral), the last odd pixel repeats its own sample.
    const auto px = row({502, 502, 502, 502}, {712, 312}, {512, 512}, YuvMatrix::bt709);
    EXPECT_GT(px[0], px[2]);                // pixel 0: more blue than red
    EXPECT_NEAR(px[4 + 0], px[4 + 2], 1);   // pixel 1: neutral grey
    EXPECT_LT(px[8 + 0], px[8 + 2]);        // pixel 2: less blue
    EXPECT_EQ(px[12 + 0], px[8 + 0]);       // pixel 3: as pixel 2
}

}  // namespace
