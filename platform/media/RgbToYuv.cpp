#include "RgbToYuv.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

#include "platform/PictureBands.h"

namespace mirvo::platform {

// Pixels are read as native words 0xAARRGGBB, which are bytes B, G, R, A only here.
static_assert(std::endian::native == std::endian::little);

namespace {

// Fixed point with 16 fractional bits. The offsets carry half a step, so the final shift rounds
// to nearest; the rounded coefficients add less than 0.01 of a step, so results are the exact
// ones rounded but for values within that of a half. Every value stays positive before the shift
// (the offsets of 16 and 128 outweigh the negative terms), and the largest, 128.5 × 2^18 plus a
// chroma sum, stays far inside 32 bits.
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
    const auto [kr, kb] = lumaWeights(m);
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

// The loops below are plain passes over whole rows with the coefficients in locals, the shape
// GCC turns into vector code. Pixels are read as words and split with shifts and masks, which
// plain SSE2 does well (it has no byte shuffle); restrict promises the planes do not overlap the
// picture.
inline void lumaRow(const std::uint32_t* __restrict src, std::uint8_t* __restrict y, int width,
                    const Coefficients& k) {
    const std::int32_t yr = k.yr, yg = k.yg, yb = k.yb;
    for (int x = 0; x < width; ++x) {
        const std::uint32_t p = src[x];
        const std::int32_t b = p & 0xff, g = (p >> 8) & 0xff, r = (p >> 16) & 0xff;
        y[x] = static_cast<std::uint8_t>((yr * r + yg * g + yb * b + kLumaBias) >> kShift);
    }
}

// Sums of B and R of several pixels at once: each lands in its own 16-bit half of the word.
constexpr std::uint32_t kBlueRed = 0x00ff00ff;

inline void chromaSample(std::uint32_t blueRed4, std::int32_t g4, const Coefficients& k,
                         std::uint8_t& u, std::uint8_t& v) {
    const std::int32_t b4 = blueRed4 & 0xffff, r4 = blueRed4 >> 16;
    u = static_cast<std::uint8_t>((k.ur * r4 + k.ug * g4 + k.ub * b4 + kChromaBias) >>
                                  (kShift + 2));
    v = static_cast<std::uint8_t>((k.vr * r4 + k.vg * g4 + k.vb * b4 + kChromaBias) >>
                                  (kShift + 2));
}

// One chroma row from two picture rows (the same row twice for an odd last row). Chroma sits at
// the centre of its 2x2 block, where swscale puts it for this conversion too, so movies keep the
// siting they had. H.264 players assume MPEG-2's left siting (chroma level with the left column
// of its block) when the stream does not say, and so show chroma half a pixel left of where it
// was taken: close enough, as smooth UI colour does not show it and coloured text edges hardly do.
inline void chromaRow(const std::uint32_t* __restrict top, const std::uint32_t* __restrict bottom,
                      std::uint8_t* __restrict u, std::uint8_t* __restrict v, int width,
                      const Coefficients& k) {
    const Coefficients c = k;
    const int pairs = width / 2;
    for (int i = 0; i < pairs; ++i) {
        const std::uint32_t p0 = top[2 * i], p1 = top[2 * i + 1];
        const std::uint32_t p2 = bottom[2 * i], p3 = bottom[2 * i + 1];
        const std::uint32_t blueRed =
            (p0 & kBlueRed) + (p1 & kBlueRed) + (p2 & kBlueRed) + (p3 & kBlueRed);
        const std::int32_t g =
            ((p0 >> 8) & 0xff) + ((p1 >> 8) & 0xff) + ((p2 >> 8) & 0xff) + ((p3 >> 8) & 0xff);
        chromaSample(blueRed, g, c, u[i], v[i]);
    }
    // An odd last column: its two pixels, each counted twice.
    if (width % 2) {
        const std::uint32_t p0 = top[width - 1], p2 = bottom[width - 1];
        chromaSample(2 * ((p0 & kBlueRed) + (p2 & kBlueRed)),
                     2 * static_cast<std::int32_t>(((p0 >> 8) & 0xff) + ((p2 >> 8) & 0xff)), c,
                     u[pairs], v[pairs]);
    }
}

struct Picture {
    const std::uint8_t* bgra;
    int bgraStride;
    std::uint8_t* y;
    int yStride;
    std::uint8_t* u;
    int uStride;
    std::uint8_t* v;
    int vStride;
    int width, height;
    Coefficients k;
};

template <typename T>
T* rowOf(T* base, int stride, int r) {
    return base + static_cast<std::ptrdiff_t>(stride) * r;
}

// Row pair p makes luma rows 2p and 2p+1 and chroma row p; an odd last row pairs with itself.
// Every x86-64 has SSE2, which the plain build targets; AVX2 has twice the lanes and a 32-bit
// multiply, and halves the time, so where the processor has it a second build of the loops runs.
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void convertPairs(const Picture& pic, int from, int to) {
    for (int p = from; p < to; ++p) {
        const bool single = 2 * p + 1 == pic.height;
        const auto* top =
            reinterpret_cast<const std::uint32_t*>(rowOf(pic.bgra, pic.bgraStride, 2 * p));
        const auto* bottom = single ? top
                                    : reinterpret_cast<const std::uint32_t*>(
                                          rowOf(pic.bgra, pic.bgraStride, 2 * p + 1));
        lumaRow(top, rowOf(pic.y, pic.yStride, 2 * p), pic.width, pic.k);
        if (!single) lumaRow(bottom, rowOf(pic.y, pic.yStride, 2 * p + 1), pic.width, pic.k);
        chromaRow(top, bottom, rowOf(pic.u, pic.uStride, p), rowOf(pic.v, pic.vStride, p),
                  pic.width, pic.k);
    }
}

}  // namespace

void bgraToYuv420p(const std::uint8_t* bgra, int bgraStride, std::uint8_t* y, int yStride,
                   std::uint8_t* u, int uStride, std::uint8_t* v, int vStride, int width,
                   int height, YuvMatrix matrix) {
    if (width <= 0 || height <= 0) return;
    const Picture pic{bgra,
                      bgraStride,
                      y,
                      yStride,
                      u,
                      uStride,
                      v,
                      vStride,
                      width,
                      height,
                      coefficientsOf(matrix)};
    // Bands of whole row pairs, so that each starts at an even row and owns its chroma rows.
    inBands((height + 1) / 2, std::int64_t{width} * height,
            [&](int from, int to) { convertPairs(pic, from, to); });
}

}  // namespace mirvo::platform
