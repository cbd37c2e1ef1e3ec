#pragma once
// A fast conversion of composed pictures (32-bit BGRA, premultiplied over black, alpha ignored) to
// 8-bit yuv420p at limited range, the H.264 encoder's input, on a couple of cores. It costs a
// fraction of swscale's RGB32 to YUV420P path and rounds to nearest.
#include <cstdint>

#include "YuvToRgb.h"

namespace mirvo::platform {

// Each chroma sample is the mean of its 2x2 block of pixels (the pixels there are, at an odd last
// column or row). Strides are in bytes; picture rows start on 4-byte boundaries, as QImage's and
// FFmpeg's do. Any thread; the planes must not overlap the picture.
void bgraToYuv420p(const std::uint8_t* bgra, int bgraStride, std::uint8_t* y, int yStride,
                   std::uint8_t* u, int uStride, std::uint8_t* v, int vStride, int width,
                   int height, YuvMatrix matrix);

}  // namespace mirvo::platform
