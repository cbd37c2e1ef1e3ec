#pragma once
// How far one picture operation (scaling, colour conversion) is split across threads. An export
// decodes, composes and encodes side by side, each stage on its own thread, while the encoder
// keeps most cores busy: splitting a picture further gains no time there, and every extra band
// costs processor time in waking and parking threads.
#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace mirvo::platform {

inline constexpr int kMaxPictureBands = 2;
// Below this many pixels a picture is done in one go: waking a thread would cost more than the
// band saves.
inline constexpr std::int64_t kMinBandedPixels = 640 * 360;

// Runs body(from, to) over the `units` (rows, or pairs of rows) of a picture of `pixels` pixels:
// in up to kMaxPictureBands bands of consecutive units side by side, or at once when small.
// OpenCV's thread setting (cv::setNumThreads) caps the bands, so 1 there does everything on the
// calling thread.
//
// The first band runs on the calling thread and every other on a thread started for it. A pool
// would save the start, tens of microseconds against milliseconds for a band, but OpenCV's pool
// spins between pictures: in an export its idle workers burnt 6% of the processor time, taken
// from the encoder. A band's exception reaches the caller once every band has ended.
template <typename Body>
void inBands(int units, std::int64_t pixels, const Body& body) {
    const int bands =
        pixels < kMinBandedPixels ? 1 : std::min({units, kMaxPictureBands, cv::getNumThreads()});
    if (bands <= 1) {
        body(0, units);
        return;
    }
    const auto start = [&](int band) {
        return static_cast<int>(std::int64_t{units} * band / bands);
    };
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(bands));
    const auto run = [&](int band) {
        try {
            body(start(band), start(band + 1));
        } catch (...) {
            errors[static_cast<std::size_t>(band)] = std::current_exception();
        }
    };
    std::vector<std::thread> others;
    others.reserve(static_cast<std::size_t>(bands - 1));
    for (int band = 1; band < bands; ++band) {
        try {
            others.emplace_back(run, band);
        } catch (const std::system_error&) {
            run(band);  // no thread to be had: this one does the band
        }
    }
    run(0);
    for (std::thread& t : others) t.join();
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace mirvo::platform
