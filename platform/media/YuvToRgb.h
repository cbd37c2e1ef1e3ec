#pragma once
// A fast conversion of the recording master's pictures (10-bit 4:2:2, limited range) to 32-bit
// BGRA, on a couple of cores. swscale's full-chroma path, the only one of its paths that does not
// smear colour by a pixel, costs several times more; this interpolates chroma linearly between its
// co-sited samples instead.
#include <cstdint>

namespace mirvo::platform {

enum class YuvMatrix { bt601, bt709 };

// The matrix's luma weights of red and blue; green's is what they leave. Both conversion
// directions derive their coefficients from these.
struct LumaWeights {
    double kr, kb;
};
constexpr LumaWeights lumaWeights(YuvMatrix m) {
    return m == YuvMatrix::bt709 ? LumaWeights{0.2126, 0.0722} : LumaWeights{0.299, 0.114};
}

void yuv422p10ToBgra(const std::uint16_t* y, int yStride, const std::uint16_t* u, int uStride,
                     const std::uint16_t* v, int vStride, std::uint8_t* out, int outStride,
                     int width, int height, YuvMatrix matrix);

}  // namespace mirvo::platform
