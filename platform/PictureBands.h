#pragma once
// How far one picture operation (scaling, colour conversion) is split across threads. An export
// decodes, composes and encodes side by side, each stage on its own thread, while the encoder
// keeps most cores busy: splitting a picture further gains no time there, and every extra band
// costs processor time in waking and parking threads.
#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdint>

namespace mirvo::platform {

inline constexpr int kMaxPictureBands = 2;
// Below this many pixels a picture is done in one go: waking a thread would cost more than the
// band saves.
inline constexpr std::int64_t kMinBandedPixels = 640 * 360;

// Runs body(from, to) over the `units` (rows, or pairs of rows) of a picture of `pixels` pixels:
// in up to kMaxPictureBands bands of consecutive units side by side, or at once when small.
template <typename Body>
void inBands(int units, std::int64_t pixels, const Body& body) {
    const int bands = pixels < kMinBandedPixels ? 1 : std::min(units, kMaxPictureBands);
    if (bands <= 1) {
        body(0, units);
        return;
    }
    cv::parallel_for_(
        cv::Range(0, units), [&](const cv::Range& r) { body(r.start, r.end); }, bands);
}

}  // namespace mirvo::platform
