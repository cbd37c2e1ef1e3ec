#include "YuvToRgb.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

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
    const double kr = m == YuvMatrix::bt709 ? 0.2126 : 0.299;
    const double kb = m == YuvMatrix::bt709 ? 0.0722 : 0.114;
    const double kg = 1 - kr - kb;
    const double luma = 255.0 / 876.0 * 65536, chroma = 255.0 / 896.0 * 65536 / 2;
    auto q = [](double v) { return static_cast<std::int32_t>(std::lround(v)); };
    return {q(luma), q(2 * (1 - kr) * chroma), q(-2 * (1 - kb) * kb / kg * chroma),
            q(-2 * (1 - kr) * kr / kg * chroma), q(2 * (1 - kb) * chroma)};
}

inline std::uint8_t channel(std::int32_t v) {
    return static_cast<std::uint8_t>(std::clamp((v + 32768) >> 16, 0, 255));
}

inline void pixel(std::int32_t y, std::int32_t cb2, std::int32_t cr2, const Coefficients& k,
                  std::uint8_t* out) {
    const std::int32_t luma = (y - 64) * k.y;
    out[0] = channel(luma + k.bu * cb2);
    out[1] = channel(luma + k.gu * cb2 + k.gv * cr2);
    out[2] = channel(luma + k.rv * cr2);
    out[3] = 255;
}

// Chroma at every pixel: the sample itself at even pixels, the mean of its neighbours at odd
// ones (chroma is sited with the even luma samples); the last odd pixel repeats its sample.
void convertRow(const std::uint16_t* y, const std::uint16_t* u, const std::uint16_t* v,
                std::uint8_t* out, int width, const Coefficients& k) {
    const int pairs = width / 2;
    for (int i = 0; i < pairs; ++i) {
        const std::int32_t u0 = u[i], v0 = v[i];
        const bool last = 2 * i + 2 >= width;
        const std::int32_t u1 = last ? u0 : u[i + 1], v1 = last ? v0 : v[i + 1];
        pixel(y[2 * i], 2 * u0 - 1024, 2 * v0 - 1024, k, out + 8 * i);
        pixel(y[2 * i + 1], u0 + u1 - 1024, v0 + v1 - 1024, k, out + 8 * i + 4);
    }
    if (width % 2) pixel(y[width - 1], 2 * u[pairs] - 1024, 2 * v[pairs] - 1024, k, out + 4 * (width - 1));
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
        for (int r = from; r < to; ++r)
            convertRow(row(y, yStride, r), row(u, uStride, r), row(v, vStride, r),
                       out + static_cast<std::ptrdiff_t>(outStride) * r, width, k);
    };
    // A few bands side by side: enough to keep pace with decoding, while the encoder's and the
    // compositor's threads keep the other cores. Small pictures are not worth a thread.
    const int bands = height * width >= 640 * 360
                          ? static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 4, 1u, 2u))
                          : 1;
    std::vector<std::thread> helpers;
    for (int b = 1; b < bands; ++b)
        helpers.emplace_back(rows, height * b / bands, height * (b + 1) / bands);
    rows(0, height / bands);
    for (std::thread& t : helpers) t.join();
}

}  // namespace mirvo::platform
