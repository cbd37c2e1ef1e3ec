// Converting one composed 1920×1080 picture to yuv420p for the H.264 encoder with our own
// converter, beside swscale's RGB32 to YUV420P as the encoder used to call it (bicubic, full
// chroma in and out, BT.709 limited range), timed in the same run. Argument: threads, 0 for all
// cores (how both run in an export) or 1 (the CPU time a picture costs). "x_swscale" is our time
// / swscale's; "ms_ours" and "ms_swscale" are milliseconds a picture.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <opencv2/core.hpp>
#include <stdexcept>

#include "platform/media/MediaHandles.h"
#include "platform/media/RgbToYuv.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

using namespace mirvo::platform;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080;

Frame allocPicture(AVPixelFormat format) {
    Frame f = allocFrame();
    f->format = format;
    f->width = kWidth;
    f->height = kHeight;
    if (av_frame_get_buffer(f.get(), 0) < 0) throw std::runtime_error("allocate a picture");
    return f;
}

// Panels, gradients and fine detail, so that no path gets an easy uniform picture.
Frame picture() {
    Frame f = allocPicture(AV_PIX_FMT_RGB32);
    for (int row = 0; row < kHeight; ++row) {
        std::uint8_t* p = f->data[0] + static_cast<std::ptrdiff_t>(f->linesize[0]) * row;
        for (int x = 0; x < kWidth; ++x, p += 4) {
            const bool panel = (x / 240 + row / 135) % 3 == 0;
            p[0] = panel ? 246 : static_cast<std::uint8_t>(x * 255 / kWidth);
            p[1] = panel ? 247 : static_cast<std::uint8_t>((x ^ row) & 0xff);
            p[2] = panel ? 250 : static_cast<std::uint8_t>(row * 255 / kHeight);
            p[3] = 255;
        }
    }
    return f;
}

void convert(const AVFrame& in, AVFrame& out) {
    bgraToYuv420p(in.data[0], in.linesize[0], out.data[0], out.linesize[0], out.data[1],
                  out.linesize[1], out.data[2], out.linesize[2], kWidth, kHeight, YuvMatrix::bt709);
}

// Seconds a picture through swscale, the reference of this run.
double swscaleSeconds(const AVFrame& in, AVFrame& out, int threads) {
    // The scaler the encoder made before it had a converter of its own.
    const Scaler scaler = makeScaler(kWidth, kHeight, AV_PIX_FMT_RGB32, AV_PIX_FMT_YUV420P,
                                     AVCOL_SPC_BT709, false, threads);
    scaleFrame(scaler.get(), in, out);  // warm up
    const int reps = 30;
    const auto start = Clock::now();
    for (int i = 0; i < reps; ++i) {
        scaleFrame(scaler.get(), in, out);
        benchmark::DoNotOptimize(out.data[0]);
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / reps;
}

void BM_BgraToYuv420p(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const Frame in = picture();
    const Frame out = allocPicture(AV_PIX_FMT_YUV420P);
    const double reference = swscaleSeconds(*in, *out, threads);

    // OpenCV's thread setting caps our bands: 1 converts on this thread alone, -1 restores the
    // default.
    cv::setNumThreads(threads == 0 ? -1 : threads);
    convert(*in, *out);
    double ours = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        convert(*in, *out);
        benchmark::DoNotOptimize(out->data[0]);
        ours += std::chrono::duration<double>(Clock::now() - start).count();
    }
    cv::setNumThreads(-1);
    ours /= static_cast<double>(state.iterations());
    state.counters["ms_ours"] = 1e3 * ours;
    state.counters["ms_swscale"] = 1e3 * reference;
    state.counters["x_swscale"] = ours / reference;
}
BENCHMARK(BM_BgraToYuv420p)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
