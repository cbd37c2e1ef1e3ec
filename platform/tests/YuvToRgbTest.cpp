#include "platform/media/YuvToRgb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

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
    for (const Case& c :
         {Case{YuvMatrix::bt709, 250, 409, 960}, Case{YuvMatrix::bt601, 324, 347, 960}}) {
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
    EXPECT_GT(px[0], px[2]);               // pixel 0: more blue than red
    EXPECT_NEAR(px[4 + 0], px[4 + 2], 1);  // pixel 1: neutral grey
    EXPECT_LT(px[8 + 0], px[8 + 2]);       // pixel 2: less blue
    EXPECT_EQ(px[12 + 0], px[8 + 0]);      // pixel 3: as pixel 2
}

// Every width takes the same path through the row, odd ones and pictures large enough to be split
// in bands included: each pixel against the formula in floating point.
TEST(YuvToRgb, EveryPixelFollowsTheFormula) {
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{1, 1}, Size{2, 3}, Size{3, 2}, Size{5, 4}, Size{641, 361}}) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
        const int cw = (size.w + 1) / 2;
        std::vector<std::uint16_t> y(std::size_t(size.w * size.h)), u(std::size_t(cw * size.h)),
            v(std::size_t(cw * size.h));
        for (std::size_t i = 0; i < y.size(); ++i) y[i] = std::uint16_t(64 + (i * 37) % 877);
        for (std::size_t i = 0; i < u.size(); ++i) {
            u[i] = std::uint16_t(64 + (i * 53) % 897);
            v[i] = std::uint16_t(64 + (i * 29) % 897);
        }
        std::vector<std::uint8_t> out(std::size_t(size.w * size.h * 4));
        yuv422p10ToBgra(y.data(), size.w * 2, u.data(), cw * 2, v.data(), cw * 2, out.data(),
                        size.w * 4, size.w, size.h, YuvMatrix::bt709);
        int worst = 0;
        for (int r = 0; r < size.h; ++r)
            for (int x = 0; x < size.w; ++x) {
                const int c0 = r * cw + x / 2;
                const int c1 = x % 2 && x / 2 + 1 < cw ? c0 + 1 : c0;
                const double cb = (u[c0] + u[c1]) / 2.0 - 512, cr = (v[c0] + v[c1]) / 2.0 - 512;
                const double luma = (y[std::size_t(r * size.w + x)] - 64) * 255.0 / 876;
                const double k = 255.0 / 896, kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
                const double want[3] = {
                    luma + 2 * (1 - kb) * k * cb,
                    luma - 2 * k * ((1 - kb) * kb * cb + (1 - kr) * kr * cr) / kg,
                    luma + 2 * (1 - kr) * k * cr};
                const std::uint8_t* got = &out[std::size_t((r * size.w + x) * 4)];
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst,
                                     int(std::abs(got[c] - std::clamp(want[c], 0.0, 255.0)) + 0.5));
                ASSERT_EQ(got[3], 255);
            }
        EXPECT_LE(worst, 1);
    }
}

}  // namespace
