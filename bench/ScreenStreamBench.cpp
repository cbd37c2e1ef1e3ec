// What a picture of the X11 screen stream costs. Two parts, each printed as one line:
//  1. grab: a 1920×1080 root stream asked for far more pictures than it can grab while a window
//     covering the screen changes all the time, so grabs run back to back; prints pictures a
//     second, the elapsed milliseconds a grab and the process's processor milliseconds a picture.
//     Needs an X server (DISPLAY); skipped without one.
//  2. scale: a window grab of 2560×1440 brought to 1920×1080 (and 1920×1080 to 1280×720) with the
//     stream's scaler beside swscale's bilinear BGR0 scaler on one thread, interleaved rounds,
//     median processor time; "x_swscale" is ours / swscale's.
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/Measure.h"
#include "platform/ScaleBilinear.h"
#include "platform/x11/X11ScreenStream.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

using namespace mirvo;
using namespace std::chrono_literals;

void benchGrab() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::printf("grab: skipped (no X display)\n");
        xcb_disconnect(c);
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int width = screen->width_in_pixels, height = screen->height_in_pixels;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t override[] = {0, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, std::uint16_t(width),
                      std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, override);
    xcb_map_window(c, window);
    xcb_flush(c);

    std::atomic<bool> stop{false};
    std::thread animation([&] {
        for (std::uint32_t i = 0; !stop; ++i) {
            const std::uint32_t colour = (i * 0x10203u) & 0xffffff;
            xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXEL, &colour);
            xcb_clear_area(c, 0, window, 0, 0, 0, 0);
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            std::this_thread::sleep_for(1ms);
        }
    });

    std::atomic<int> frames{0};
    auto stream = platform::makeX11ScreenStream();
    stream->start(
        {.source = {0, 0, width, height}, .width = width, .height = height, .fps = 1000},
        [&](const platform::ScreenFrame&) { ++frames; }, nullptr);
    std::this_thread::sleep_for(300ms);  // past the start
    const int framesBefore = frames;
    const double cpuBefore = bench::processorSeconds(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(3s);
    const int grabbed = frames - framesBefore;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = bench::processorSeconds(RUSAGE_SELF) - cpuBefore;
    stream->stop();
    stop = true;
    animation.join();
    xcb_disconnect(c);
    std::printf(
        "grab %dx%d: %.0f pictures/s, %.2f ms a grab, %.2f ms processor a picture "
        "(process, with the animation)\n",
        width, height, grabbed / elapsed, 1000 * elapsed / grabbed, 1000 * cpu / grabbed);
}

void benchScale(int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
    std::vector<std::uint8_t> src(std::size_t(srcWidth) * srcHeight * 4),
        dst(std::size_t(dstWidth) * dstHeight * 4);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = std::uint8_t((i * 7) ^ (i >> 11));
    SwsContext* sws = sws_getContext(srcWidth, srcHeight, AV_PIX_FMT_BGR0, dstWidth, dstHeight,
                                     AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
    const double sx = double(dstWidth) / srcWidth, sy = double(dstHeight) / srcHeight;
    auto ours = [&] {
        platform::scaleBilinear(src.data(), srcWidth * 4, srcWidth, srcHeight, dst.data(),
                                dstWidth * 4, dstWidth, dstHeight,
                                {sx, sy, 0.5 * (sx - 1), 0.5 * (sy - 1)});
    };
    auto reference = [&] {
        const std::uint8_t* in[] = {src.data()};
        const int inStride[] = {srcWidth * 4};
        std::uint8_t* out[] = {dst.data()};
        const int outStride[] = {dstWidth * 4};
        sws_scale(sws, in, inStride, 0, srcHeight, out, outStride);
    };
    auto time = [](auto& job) {
        const double before = bench::processorSeconds(RUSAGE_THREAD);
        for (int i = 0; i < 10; ++i) job();
        return (bench::processorSeconds(RUSAGE_THREAD) - before) / 10;
    };
    std::vector<double> oursTimes, referenceTimes;
    for (int round = 0; round < 15; ++round) {
        oursTimes.push_back(time(ours));
        referenceTimes.push_back(time(reference));
    }
    sws_freeContext(sws);
    const double a = bench::median(oursTimes), b = bench::median(referenceTimes);
    std::printf("scale %dx%d -> %dx%d: ms_ours %.2f ms_swscale %.2f x_swscale %.2f\n", srcWidth,
                srcHeight, dstWidth, dstHeight, 1000 * a, 1000 * b, a / b);
}

}  // namespace

int main() {
    benchGrab();
    benchScale(2560, 1440, 1920, 1080);
    benchScale(1920, 1080, 1280, 720);
    return 0;
}
