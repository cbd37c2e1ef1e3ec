// Placing the recording on the canvas at a scale a little below 1, the commonest draw of an export,
// beside OpenCV's bilinear affine warp with the same matrix (what drawScaled used before), timed
// in alternation within one run so that a noisy machine slows both alike. The counter "x_warp" is
// drawScaled time / warp time; "threads" 1 sets OpenCV's thread setting, which caps both the warp
// and our bands, to one thread; 0 leaves it at its default.
#include <benchmark/benchmark.h>

#include <QPainter>
#include <chrono>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/ScreenPicture.h"
#include "platform/ImageFilters.h"

namespace {

using Clock = std::chrono::steady_clock;

cv::Mat view(QImage& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC4, image.bits(),
                   static_cast<std::size_t>(image.bytesPerLine()));
}

void BM_DrawScaled(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const int previousThreads = cv::getNumThreads();
    if (threads > 0) cv::setNumThreads(threads);

    QImage source = screenPicture(1920, 1080);
    QImage ours(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    QImage warped(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const double scale = 0.9, tx = 96.3, ty = 54.7;
    const QTransform transform(scale, 0, 0, scale, tx, ty);
    // Pixel centres at whole coordinates for OpenCV, at half ones for Qt.
    const cv::Matx23d matrix(scale, 0, 0.5 * scale + tx - 0.5, 0, scale, 0.5 * scale + ty - 0.5);
    const cv::Mat src = view(source);
    cv::Mat dst = view(warped);

    double oursSeconds = 0, warpSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        mirvo::platform::drawScaled(source, transform, ours, ours.rect());
        const auto middle = Clock::now();
        cv::warpAffine(src, dst, matrix, dst.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        const auto end = Clock::now();
        benchmark::DoNotOptimize(ours.constBits());
        benchmark::DoNotOptimize(dst.data);
        const double seconds = std::chrono::duration<double>(middle - start).count();
        oursSeconds += seconds;
        warpSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(seconds);
    }
    cv::setNumThreads(previousThreads);
    state.counters["x_warp"] = oursSeconds / warpSeconds;
    state.counters["warp_ms"] = warpSeconds / static_cast<double>(state.iterations()) * 1e3;
}
BENCHMARK(BM_DrawScaled)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
