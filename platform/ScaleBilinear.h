#pragma once
// The resampler behind drawScaled: bilinear, scale and translation only, on pictures of 4-byte
// pixels. Separable and in fixed point, several times cheaper than a general affine warp. Keeps no
// state and is thread-safe; large areas are drawn in bands side by side (PictureBands.h).
#include <cstddef>
#include <cstdint>

namespace mirvo::platform {

// Where the source lands: destination = scale · source + offset on each axis, with pixel centres
// at whole coordinates. Both scales must be above zero.
struct ScaleMap {
    double scaleX = 1, scaleY = 1;
    double offsetX = 0, offsetY = 0;
};

// Replaces every pixel of the destination (rows `dstStride` bytes apart) with the source sampled
// through `map`. Sample positions lie on a 1/32-pixel grid; where they fall beyond the source, its
// edge pixels repeat. All four channels are weighted alike, so premultiplied pixels stay valid
// (no channel above alpha), and a scale of 1 at a whole offset copies pixels exactly.
void scaleBilinear(const std::uint8_t* src, std::ptrdiff_t srcStride, int srcWidth, int srcHeight,
                   std::uint8_t* dst, std::ptrdiff_t dstStride, int dstWidth, int dstHeight,
                   const ScaleMap& map);

}  // namespace mirvo::platform
