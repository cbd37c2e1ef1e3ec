// Composing one output frame, beside the cheapest thing a renderer must do anyway: resizing the
// recorded frame to the card size with OpenCV (INTER_AREA), timed in the same run. The counter
// "x_resize" is compose time / resize time; the aim is a full composition within 3x of it, for a
// compositor past its first frames.
#include <benchmark/benchmark.h>

#include <QPainter>
#include <chrono>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/ScreenPicture.h"
#include "render/FrameCompositor.h"

namespace {

using namespace mirvo;
using Clock = std::chrono::steady_clock;

// Seconds per resize of the recording to the card size, the reference of this run.
double resizeSeconds(const QImage& source, QSize card) {
    cv::Mat src(source.height(), source.width(), CV_8UC4, const_cast<uchar*>(source.constBits()),
                static_cast<std::size_t>(source.bytesPerLine()));
    cv::Mat dst;
    const int reps = 30;
    const auto start = Clock::now();
    for (int i = 0; i < reps; ++i) {
        cv::resize(src, dst, cv::Size(card.width(), card.height()), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(dst.data);
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / reps;
}

enum Mode { bare, overlays, motion };

void BM_Compose(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = w * 9 / 16;
    const Mode mode = static_cast<Mode>(state.range(1));
    StyleSpec style;
    style.motionBlur = mode == motion;
    FrameCompositor compositor({w, h, 60}, style, {w, h});
    const QImage source = screenPicture(w, h);
    const CameraRig::State camera{{w * 0.4, h * 0.45}, 1.0};

    FrameCompositor::Overlays extra;
    if (mode == overlays) {
        extra.cursor = FrameCompositor::CursorState{{w * 0.4, h * 0.45}, "arrow", 0.2, 1};
        extra.ripples = {{{w * 0.4, h * 0.45}, 0.4}};
        extra.keystroke = FrameCompositor::Label{"Ctrl+S", 1};
        extra.caption = FrameCompositor::Label{"Save the file before you close it", 1};
        extra.chapter = FrameCompositor::Label{"Saving", 1};
        extra.webcam = FrameCompositor::Webcam{screenPicture(1280, 720), WebcamPlan{}};
    }
    std::optional<FrameCompositor::Motion> move;
    if (mode == motion) move = FrameCompositor::Motion{14, 6, 4};

    const auto card = compositor.card(camera);
    const double reference = resizeSeconds(source, QSize(int(card.w), int(card.h)));
    // The first two frames of a compositor take its buffers and draw the card's shadow into a
    // backdrop kept for the next ones; counted in, they outweighed a 4K run of a few frames.
    for (int i = 0; i < 2; ++i) compositor.compose(source, camera, extra, move);
    const auto start = Clock::now();
    for (auto _ : state) {
        QImage frame = compositor.compose(source, camera, extra, move);
        benchmark::DoNotOptimize(frame.constBits());
    }
    const double perFrame = std::chrono::duration<double>(Clock::now() - start).count() /
                            static_cast<double>(state.iterations());
    state.counters["x_resize"] = perFrame / reference;
    state.counters["resize_ms"] = reference * 1e3;
}
BENCHMARK(BM_Compose)
    ->ArgsProduct({{1920, 3840}, {bare, overlays, motion}})
    ->ArgNames({"width", "mode"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
