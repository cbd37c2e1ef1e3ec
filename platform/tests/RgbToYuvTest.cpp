#include "platform/media/RgbToYuv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/tests/TempDir.h"
#include "platform/tests/MediaTools.h"

namespace {

using namespace mirvo::platform;
using mirvo::testing::TempDir;

struct Rgb {
    double r, g, b;
};

// The exact limited-range values of one colour, before any rounding.
std::array<double, 3> exactYuv(Rgb c, YuvMatrix m) {
    const double kr = m == YuvMatrix::bt709 ? 0.2126 : 0.299;
    const double kb = m == YuvMatrix::bt709 ? 0.0722 : 0.114;
    const double luma = kr * c.r + (1 - kr - kb) * c.g + kb * c.b;
    return {16 + 219.0 / 255 * luma, 128 + 224.0 / 255 * (c.b - luma) / (2 * (1 - kb)),
            128 + 224.0 / 255 * (c.r - luma) / (2 * (1 - kr))};
}

// Rounded to nearest means never more than half a step from the exact value, give or take the
// fixed point's crumbs.
constexpr double kRounded = 0.5 + 0.02;

// A picture and the planes made from it, each plane row followed by a few guard bytes that must
// stay as they were. Buffers end exactly where the last row ends, so that the address sanitizer
// sees any reach past it.
struct Conversion {
    static constexpr int kGuard = 3;
    static constexpr std::uint8_t kUntouched = 0xA5;
    int width, height;
    std::vector<std::uint8_t> bgra;
    std::vector<std::uint8_t> y, u, v;

    Conversion(int w, int h) : width(w), height(h), bgra(4 * std::size_t(w) * h) {}
    int yStride() const { return width + kGuard; }
    int cStride() const { return (width + 1) / 2 + kGuard; }

    void set(int x, int row, std::array<std::uint8_t, 4> bgraPixel) {
        std::copy(bgraPixel.begin(), bgraPixel.end(), bgra.begin() + 4 * (row * width + x));
    }
    Rgb pixel(int x, int row) const {
        const std::uint8_t* p = &bgra[4 * (row * width + x)];
        return {double(p[2]), double(p[1]), double(p[0])};
    }
    void run(YuvMatrix m) {
        const int cw = (width + 1) / 2, ch = (height + 1) / 2;
        y.assign(std::size_t(yStride()) * (height - 1) + width, kUntouched);
        u.assign(std::size_t(cStride()) * (ch - 1) + cw, kUntouched);
        v = u;
        bgraToYuv420p(bgra.data(), 4 * width, y.data(), yStride(), u.data(), cStride(), v.data(),
                      cStride(), width, height, m);
    }
    int lumaAt(int x, int row) const { return y[row * yStride() + x]; }
    int uAt(int x, int row) const { return u[row * cStride() + x]; }
    int vAt(int x, int row) const { return v[row * cStride() + x]; }
    bool guardsUntouched() const {
        auto clean = [](const std::vector<std::uint8_t>& plane, int stride, int used) {
            for (std::size_t at = used; at < plane.size(); at += stride)
                for (std::size_t i = at; i < std::min(plane.size(), at + kGuard); ++i)
                    if (plane[i] != kUntouched) return false;
            return true;
        };
        const int cw = (width + 1) / 2;
        return clean(y, yStride(), width) && clean(u, cStride(), cw) && clean(v, cStride(), cw);
    }
};

const char* nameOf(YuvMatrix m) {
    return m == YuvMatrix::bt709 ? "BT.709" : "BT.601";
}

TEST(RgbToYuv, SolidColoursMatchTheExactFormula) {
    struct Colour {
        const char* name;
        std::uint8_t r, g, b;
    };
    const Colour colours[] = {
        {"black", 0, 0, 0},          {"white", 255, 255, 255},      {"red", 255, 0, 0},
        {"green", 0, 255, 0},        {"blue", 0, 0, 255},           {"yellow", 255, 255, 0},
        {"cyan", 0, 255, 255},       {"magenta", 255, 0, 255},      {"dark grey", 64, 64, 64},
        {"mid grey", 128, 128, 128}, {"light grey", 191, 191, 191}, {"mauve", 200, 40, 90},
        {"teal", 17, 140, 129},
    };
    for (YuvMatrix m : {YuvMatrix::bt709, YuvMatrix::bt601}) {
        for (const Colour& c : colours) {
            SCOPED_TRACE(std::string(c.name) + " " + nameOf(m));
            Conversion pic(4, 2);
            // Alpha plays no part: the picture is already over black.
            for (int row = 0; row < 2; ++row)
                for (int x = 0; x < 4; ++x) pic.set(x, row, {c.b, c.g, c.r, std::uint8_t(x * 60)});
            pic.run(m);
            const auto exact = exactYuv({double(c.r), double(c.g), double(c.b)}, m);
            for (int row = 0; row < 2; ++row)
                for (int x = 0; x < 4; ++x) EXPECT_NEAR(pic.lumaAt(x, row), exact[0], kRounded);
            for (int x = 0; x < 2; ++x) {
                EXPECT_NEAR(pic.uAt(x, 0), exact[1], kRounded);
                EXPECT_NEAR(pic.vAt(x, 0), exact[2], kRounded);
            }
        }
    }
}

TEST(RgbToYuv, ChromaIsTheMeanOfItsBlock) {
    // Red, green, blue and white average to mid grey: no chroma at all, though each pixel alone
    // is far from neutral. The blue block beside it keeps its own chroma.
    Conversion pic(4, 2);
    pic.set(0, 0, {0, 0, 255, 255});
    pic.set(1, 0, {0, 255, 0, 255});
    pic.set(0, 1, {255, 0, 0, 255});
    pic.set(1, 1, {255, 255, 255, 255});
    for (int row = 0; row < 2; ++row)
        for (int x = 2; x < 4; ++x) pic.set(x, row, {255, 0, 0, 255});
    pic.run(YuvMatrix::bt709);
    EXPECT_EQ(pic.uAt(0, 0), 128);
    EXPECT_EQ(pic.vAt(0, 0), 128);
    EXPECT_EQ(pic.uAt(1, 0), 240);
    EXPECT_EQ(pic.vAt(1, 0), 118);
    // Luma stays per pixel: 709 red, green, blue, white.
    EXPECT_EQ(pic.lumaAt(0, 0), 63);
    EXPECT_EQ(pic.lumaAt(1, 0), 173);
    EXPECT_EQ(pic.lumaAt(0, 1), 32);
    EXPECT_EQ(pic.lumaAt(1, 1), 235);
}

// Every size, odd ones included (the last column or row averages the pixels it has), and pictures
// large enough to be split into bands across threads.
TEST(RgbToYuv, EverySizeMatchesTheExactMeansOfItsBlocks) {
    struct Size {
        int width, height;
    };
    for (const Size s : {Size{1, 1}, Size{2, 2}, Size{5, 3}, Size{6, 1}, Size{1, 4}, Size{642, 361},
                         Size{1281, 720}}) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        Conversion pic(s.width, s.height);
        for (int row = 0; row < s.height; ++row)
            for (int x = 0; x < s.width; ++x)
                pic.set(x, row,
                        {std::uint8_t(x * 37 + row * 11), std::uint8_t(x * 5 ^ row * 29),
                         std::uint8_t(255 - (x * row) % 251), 255});
        pic.run(YuvMatrix::bt709);
        EXPECT_TRUE(pic.guardsUntouched());

        double worst = 0;
        for (int row = 0; row < s.height; ++row)
            for (int x = 0; x < s.width; ++x)
                worst = std::max(worst, std::abs(pic.lumaAt(x, row) -
                                                 exactYuv(pic.pixel(x, row), YuvMatrix::bt709)[0]));
        for (int row = 0; row < (s.height + 1) / 2; ++row)
            for (int x = 0; x < (s.width + 1) / 2; ++x) {
                Rgb sum{0, 0, 0};
                int n = 0;
                for (int dy = 0; dy < 2 && 2 * row + dy < s.height; ++dy)
                    for (int dx = 0; dx < 2 && 2 * x + dx < s.width; ++dx, ++n) {
                        const Rgb p = pic.pixel(2 * x + dx, 2 * row + dy);
                        sum = {sum.r + p.r, sum.g + p.g, sum.b + p.b};
                    }
                const auto exact = exactYuv({sum.r / n, sum.g / n, sum.b / n}, YuvMatrix::bt709);
                worst = std::max({worst, std::abs(pic.uAt(x, row) - exact[1]),
                                  std::abs(pic.vAt(x, row) - exact[2])});
            }
        EXPECT_LE(worst, kRounded);
    }
}

// The encoder used swscale's RGB32 to YUV420P conversion before (BT.709, limited range, bicubic,
// full chroma in and out), so movies must look as they did. swscale filters chroma with a wider
// bicubic rather than a box, which differs a little where colour changes.
TEST(RgbToYuv, AgreesWithSwscale) {
    if (!mirvo::testing::haveMediaTools()) GTEST_SKIP() << "ffmpeg is not installed";
    constexpr int kWidth = 64, kHeight = 48;
    Conversion pic(kWidth, kHeight);
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x) {
            const double wave = 0.5 + 0.5 * std::sin(x * 0.3) * std::cos(row * 0.2);
            pic.set(x, row,
                    {std::uint8_t(4 * row + 20), std::uint8_t(255 * wave), std::uint8_t(3 * x + 40),
                     255});
        }
    pic.run(YuvMatrix::bt709);

    TempDir dir;
    const auto input = dir.path() / "picture.bgra";
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(pic.bgra.data()), std::streamsize(pic.bgra.size()));
    const auto theirs = mirvo::testing::runCommand(
        "ffmpeg -v error -f rawvideo -pix_fmt bgra -s " + std::to_string(kWidth) + "x" +
        std::to_string(kHeight) + " -i " + mirvo::testing::shellQuoted(input.string()) +
        " -vf scale=flags=bicubic+full_chroma_int+full_chroma_inp:out_color_matrix=bt709:"
        "out_range=tv -pix_fmt yuv420p -f rawvideo -");
    ASSERT_TRUE(theirs);
    constexpr int kChromaSize = kWidth / 2 * kHeight / 2;
    ASSERT_EQ(theirs->size(), std::size_t(kWidth * kHeight + 2 * kChromaSize));
    auto at = [&](std::size_t i) { return int(static_cast<unsigned char>((*theirs)[i])); };

    int lumaWorst = 0, chromaWorst = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x)
            lumaWorst = std::max(lumaWorst, std::abs(pic.lumaAt(x, row) - at(row * kWidth + x)));
    for (int row = 0; row < kHeight / 2; ++row)
        for (int x = 0; x < kWidth / 2; ++x) {
            const std::size_t i = kWidth * kHeight + row * kWidth / 2 + x;
            chromaWorst = std::max({chromaWorst, std::abs(pic.uAt(x, row) - at(i)),
                                    std::abs(pic.vAt(x, row) - at(i + kChromaSize))});
        }
    EXPECT_LE(lumaWorst, 2);
    EXPECT_LE(chromaWorst, 3);
}

}  // namespace
