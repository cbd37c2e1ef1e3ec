#include "YuvToRgb.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/PictureBands.h"

namespace mirvo::platform {

namespace {

// Fixed point, 16 fractional bits. Chroma enters as the sum of two samples (twice the value,
// so that the mean at odd pixels needs no rounding), hence the extra halving of its factors.
struct Coefficients {
    std::int32_t y, rv, gu, gv, bu;
};

Coefficients coefficientsOf(YuvMatrix m) {
    // From Kr and Kb: R = Y + 2(1−Kr) Cr, B = Y + 2(1−Kb) Cb, G from the rest. Limited-range
    // 10-bit: luma spans 64–940 and chroma 896 steps about 512.
    const auto [kr, kb] = lumaWeights(m);
    const double kg = 1 - kr - kb;
    const double luma = 255.0 / 876.0 * 65536, chroma = 255.0 / 896.0 * 65536 / 2;
    auto q = [](double v) { return static_cast<std::int32_t>(std::lround(v)); };
    return {q(luma), q(2 * (1 - kr) * chroma), q(-2 * (1 - kb) * kb / kg * chroma),
            q(-2 * (1 - kr) * kr / kg * chroma), q(2 * (1 - kb) * chroma)};
}

// One row. Chroma is first spread to every pixel (the sample itself at even pixels, the mean of
// its neighbours at odd ones, as chroma is sited with the even luma samples; the last odd pixel
// repeats its sample), so that the conversion proper is one plain loop over pixels, which the
// compiler turns into vector code; the AVX2 copy is picked at run time where the CPU has it.
__attribute__((target_clones("avx2", "default"))) void convertRow(
    const std::uint16_t* y, const std::uint16_t* u, const std::uint16_t* v, std::uint32_t* out,
    int width, const Coefficients& k, std::int32_t* cb2, std::int32_t* cr2) {
    const int pairs = width / 2;
    // Every pair but an even width's last has a next sample; that one keeps the loop branch-free.
    const int withNext = width % 2 ? pairs : pairs - 1;
    auto spread = [&](int i, int next) {
        cb2[2 * i] = 2 * u[i] - 1024;
        cr2[2 * i] = 2 * v[i] - 1024;
        cb2[2 * i + 1] = u[i] + u[next] - 1024;
        cr2[2 * i + 1] = v[i] + v[next] - 1024;
    };
    for (int i = 0; i < withNext; ++i) spread(i, i + 1);
    for (int i = std::max(withNext, 0); i < pairs; ++i) spread(i, i);
    if (width % 2) {
        cb2[width - 1] = 2 * u[pairs] - 1024;
        cr2[width - 1] = 2 * v[pairs] - 1024;
    }
    const std::int32_t ky = k.y, kbu = k.bu, kgu = k.gu, kgv = k.gv, krv = k.rv;
    auto channel = [](std::int32_t c) {
        c = (c + 32768) >> 16;
        return static_cast<std::uint32_t>(c < 0 ? 0 : c > 255 ? 255 : c);
    };
    for (int x = 0; x < width; ++x) {
        const std::int32_t luma = (static_cast<std::int32_t>(y[x]) - 64) * ky;
        const std::uint32_t b = channel(luma + kbu * cb2[x]);
        const std::uint32_t g = channel(luma + kgu * cb2[x] + kgv * cr2[x]);
        const std::uint32_t r = channel(luma + krv * cr2[x]);
        out[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
}

}  // namespace

void yuv422p10ToBgra(const std::uint16_t* y, int yStride, const std::uint16_t* u, int uStride,
                     const std::uint16_t* v, int vStride, std::uint8_t* out, int outStride,
                     int width, int height, YuvMatrix matrix) {
    const Coefficients k = coefficientsOf(matrix);
    // Strides are in bytes, as FFmpeg and Qt give them.
    auto row = [](const std::uint16_t* base, int stride, int r) {
        return reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(base) +
                                                      static_cast<std::ptrdiff_t>(stride) * r);
    };
    auto rows = [&](int from, int to) {
        std::vector<std::int32_t> chroma(2 * static_cast<std::size_t>(width));
        for (int r = from; r < to; ++r)
            convertRow(
                row(y, yStride, r), row(u, uStride, r), row(v, vStride, r),
                reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(outStride) * r),
                width, k, chroma.data(), chroma.data() + width);
    };
    inBands(height, std::int64_t{width} * height, rows);
}

}  // namespace mirvo::platform
