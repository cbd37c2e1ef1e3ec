#include "platform/media/V4l2VideoSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/HostClock.h"

namespace mirvo::platform {
namespace {

using namespace std::chrono_literals;

TEST(V4l2VideoSource, WithoutACameraEveryIdEndsInNoCamera) {
    if (defaultCameraDevice()) GTEST_SKIP() << "this machine has a camera";
    for (const char* id : {"", "/dev/v4l/by-id/usb-Nobody_Camera-video-index0", "/dev/null"}) {
        SCOPED_TRACE(id);
        auto source = makeV4l2VideoSource();
        EXPECT_THROW(source->start(id, [](const VideoFrame&) {}), NoCameraError);
        source->stop();
    }
}

TEST(V4l2VideoSource, ARealCameraDeliversStampedPicturesUntilStopped) {
    const std::optional<std::string> device = defaultCameraDevice();
    if (!device) GTEST_SKIP() << "no V4L2 capture device here (no /dev/video* opens as a camera)";
    struct Seen {
        int width, height;
        double hostTime;
        bool opaque;
    };
    std::mutex mutex;
    std::vector<Seen> seen;
    std::atomic<bool> stopped{false};
    std::atomic<bool> lateCall{false};
    auto source = makeV4l2VideoSource();
    const double before = hostTimeSeconds();
    // An id that no device has falls back to the default camera.
    source->start("/dev/v4l/by-id/usb-Nobody_Camera-video-index0", [&](const VideoFrame& f) {
        if (stopped) lateCall = true;
        std::lock_guard lock(mutex);
        seen.push_back({f.width, f.height, f.hostTime, f.pixels[3] == 255});
    });
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
        std::lock_guard lock(mutex);
        if (seen.size() >= 5) break;
    }
    source->stop();
    stopped = true;
    std::this_thread::sleep_for(100ms);
    source->stop();  // idempotent
    EXPECT_FALSE(lateCall);
    std::lock_guard lock(mutex);
    ASSERT_GE(seen.size(), 5u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_GT(seen[i].width, 0);
        EXPECT_GT(seen[i].height, 0);
        EXPECT_TRUE(seen[i].opaque);
        EXPECT_GE(seen[i].hostTime, before);
        if (i > 0) {
            EXPECT_GT(seen[i].hostTime, seen[i - 1].hostTime);
        }
    }
}

}  // namespace
}  // namespace mirvo::platform
