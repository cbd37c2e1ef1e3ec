#pragma once
// The kernel behind motionBlur: a box average along parallel straight lines, on pictures of 4-byte
// pixels. Running sums down the columns of a sheared picture, so the cost per
// pixel does not grow with the length of the box and no pass turns the picture. Keeps no state
// and is thread-safe; large pictures are done in bands side by side (PictureBands.h).
#include <cstddef>
#include <cstdint>

namespace mirvo::platform {

// Replaces every pixel of `dst` (same size as `src`, not overlapping) with the mean of `src` along
// the line through it that moves `slope` pixels across per pixel down (|slope| ≤ 1), over
// `halfLength` pixels up and down (the box's ends weighted by the part of a pixel they cover).
// `across` swaps the axes: the line moves `slope` pixels down per pixel across, over `halfLength`
// pixels to either side. Samples between pixels are interpolated; samples beyond the picture take
// its nearest edge pixel. All four channels are weighted alike, so premultiplied pixels stay valid.
void lineBox(const std::uint8_t* src, std::ptrdiff_t srcStride, std::uint8_t* dst,
             std::ptrdiff_t dstStride, int width, int height, double slope, double halfLength,
             bool across);

}  // namespace mirvo::platform
