#include "RgbToYuv.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <opencv2/core.hpp>

namespace mirvo::platform {

namespace {

// Fixed point with 16 fractional bits. Every value stays positive before the shift (the offsets
// of 16 and 128 outweigh the negative terms), and the largest, 128.5 × 2^18 plus a chroma sum,
// stays far inside 32 bits.
constexpr int kShift = 16;
constexpr std::int32_t kLumaBias = (16 << kShift) + (1 << (kShift - 1));
// Chroma comes from the sum of four pixels, so two more bits go with the shift.
constexpr std::int32_t kChromaBias = (128 << (kShift + 2)) + (1 << (kShift + 1));

struct Coefficients {
    std::int32_t yr, yg, yb, ur, ug, ub, vr, vg, vb;
};

Coefficients coefficientsOf(YuvMatrix m) {
    // Y = Kr R + Kg G + Kb B, Cb = (B − Y) / 2(1−Kb), Cr = (R − Y) / 2(1−Kr); limited range scales
    // luma by 219/255 and chroma by 224/255.
    const double kr = m == YuvMatrix::bt709 ? 0.2126 : 0.299;
    const double kb = m == YuvMatrix::bt709 ? 0.0722 : 0.114;
    const double luma = 219.0 / 255.0 * (1 << kShift), chroma = 224.0 / 255.0 * (1 << kShift);
    auto q = [](double v) { return static_cast<std::int32_t>(std::lround(v)); };
    Coefficients k{};
    k.yr = q(kr * luma);
    k.yb = q(kb * luma);
    // Green takes what is left, so that greys (and white at 235) come out exact.
    k.yg = q(luma) - k.yr - k.yb;
    const double cb = chroma / (2 * (1 - kb)), cr = chroma / (2 * (1 - kr));
    k.ub = q(chroma / 2);
    k.ur = q(-kr * cb);
    k.ug = -k.ub - k.ur;  // neutral colours have no chroma at all
    k.vr = q(chroma / 2);
    k.vb = q(-kb * cr);
    k.vg = -k.vr - k.vb;
    return k;
}

// The loops below are plain passes over contiguous bytes with the coefficients in locals, the
// shape GCC turns into vector code; restrict promises the planes do not overlap the picture.
void lumaRow(const std::uint8_t* __restrict src, std::uint8_t* __restrict y, int width,
             const Coefficients& k) {
    const std::int32_t yr = k.yr, yg = k.yg, yb = k.yb;
    for (int x = 0; x < width; ++x) {
        const std::int32_t b = src[4 * x], g = src[4 * x + 1], r = src[4 * x + 2];
        y[x] = static_cast<std::uint8_t>((yr * r + yg * g + yb * b + kLumaBias) >> kShift);
    }
}

inline void chromaSample(std::int32_t b4, std::int32_t g4, std::int32_t r4, const Coefficients& k,
                         std::uint8_t& u, std::uint8_t& v) {
    u = static_cast<std::uint8_t>((k.ur * r4 + k.ug * g4 + k.ub * b4 + kChromaBias) >>
                                  (kShift + 2));
    v = static_cast<std::uint8_t>((k.vr * r4 + k.vg * g4 + k.vb * b4 + kChromaBias) >>
                                  (kShift + 2));
}

// One chroma row from two picture rows (the same row twice for an odd last row). Chroma sits at
// the centre of its 2x2 block, as swscale puts it for this conversion, so the pictures are sited
// as before; H.264 players that assume MPEG-2's left siting see chroma a quarter of a chroma
// sample off to the side, which no one can see on screen content.
void chromaRow(const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom,
               std::uint8_t* __restrict u, std::uint8_t* __restrict v, int width,
               const Coefficients& k) {
    const Coefficients c = k;
    const int pairs = width / 2;
    for (int i = 0; i < pairs; ++i) {
        const std::uint8_t* a = top + 8 * i;
        const std::uint8_t* b = bottom + 8 * i;
        const std::int32_t b4 = a[0] + a[4] + b[0] + b[4];
        const std::int32_t g4 = a[1] + a[5] + b[1] + b[5];
        const std::int32_t r4 = a[2] + a[6] + b[2] + b[6];
        chromaSample(b4, g4, r4, c, u[i], v[i]);
    }
    // An odd last column: its two pixels, each counted twice.
    if (width % 2) {
        const std::uint8_t* a = top + 8 * pairs;
        const std::uint8_t* b = bottom + 8 * pairs;
        chromaSample(2 * (a[0] + b[0]), 2 * (a[1] + b[1]), 2 * (a[2] + b[2]), c, u[pairs],
                     v[pairs]);
    }
}

}  // namespace

void bgraToYuv420p(const std::uint8_t* bgra, int bgraStride, std::uint8_t* y, int yStride,
                   std::uint8_t* u, int uStride, std::uint8_t* v, int vStride, int width,
                   int height, YuvMatrix matrix) {
    if (width <= 0 || height <= 0) return;
    const Coefficients k = coefficientsOf(matrix);
    auto at = [](auto* base, int stride, int r) {
        return base + static_cast<std::ptrdiff_t>(stride) * r;
    };
    // Row pair p makes luma rows 2p and 2p+1 and chroma row p; an odd last row pairs with itself.
    auto pairsOf = [&](int from, int to) {
        for (int p = from; p < to; ++p) {
            const std::uint8_t* top = at(bgra, bgraStride, 2 * p);
            const bool single = 2 * p + 1 == height;
            const std::uint8_t* bottom = single ? top : at(bgra, bgraStride, 2 * p + 1);
            lumaRow(top, at(y, yStride, 2 * p), width, k);
            if (!single) lumaRow(bottom, at(y, yStride, 2 * p + 1), width, k);
            chromaRow(top, bottom, at(u, uStride, p), at(v, vStride, p), width, k);
        }
    };
    const int pairs = (height + 1) / 2;
    // Small pictures are not worth waking threads for.
    if (width * height < 640 * 360) {
        pairsOf(0, pairs);
        return;
    }
    // Bands of whole row pairs, so that each starts at an even row and owns its chroma rows. A few
    // bands a thread even out threads that the encoder or another process keeps busy.
    const int bands = std::min(pairs, 4 * std::max(1, cv::getNumThreads()));
    cv::parallel_for_(
        cv::Range(0, pairs), [&](const cv::Range& r) { pairsOf(r.start, r.end); }, bands);
}

}  // namespace mirvo::platform
