#include "capture/CameraRecorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/Error.h"
#include "core/tests/TempDir.h"
#include "platform/FakeVideoSource.h"
#include "platform/HostClock.h"
#include "platform/tests/MediaTools.h"

namespace mirvo::capture {
namespace {

namespace fs = std::filesystem;

// The encoder must keep up with the camera for a movie without drops, also in a sanitized build
// and on a machine busy with other tests: the camera delivers a picture every 4/30 s (its stamps
// stay at 30 a second), so that a drop would take the encoder a second behind.
constexpr double kPace = 4;
using namespace std::chrono_literals;
using mirvo::testing::haveMediaTools;
using mirvo::testing::probe;
using mirvo::testing::runCommand;
using mirvo::testing::shellQuoted;
using mirvo::testing::streamOf;
using platform::FakeVideoSource;

class CameraRecorderTest : public ::testing::Test {
  protected:
    fs::path movie() const { return m_dir.path() / "webcam.mov"; }

    // A recorder on a fake camera whose log stays with the test.
    CameraRecorder recorder(FakeVideoSource::Settings settings) {
        auto source = std::make_unique<FakeVideoSource>(settings);
        log = source->log();
        return CameraRecorder(std::move(source));
    }

    // Waits until the camera has delivered `count` pictures (or 10 s went by).
    void awaitPictures(int count) {
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
            std::lock_guard lock(log->mutex);
            if (log->delivered >= count) return;
        }
        FAIL() << "the camera delivered fewer than " << count << " pictures";
    }

    // The movie's first picture as 8-bit grey levels, row by row.
    std::vector<std::uint8_t> firstPicture() {
        const auto out = runCommand("ffmpeg -v error -i " + shellQuoted(movie().string()) +
                                    " -frames:v 1 -f rawvideo -pix_fmt gray -");
        if (!out) throw std::runtime_error("ffmpeg could not decode the movie");
        return {out->begin(), out->end()};
    }

    std::shared_ptr<FakeVideoSource::Log> log;

  private:
    mirvo::testing::TempDir m_dir;
};

TEST_F(CameraRecorderTest, WritesA720pH264MovieThatStartsWithTheFirstPicture) {
    if (!haveMediaTools()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    std::ofstream(movie()) << "an older take";
    // 1 s at 30 pictures a second, then the camera falls silent.
    CameraRecorder camera = recorder({1280, 720, 30, kPace, 30});
    const double before = platform::hostTimeSeconds();
    camera.start(movie(), "/dev/v4l/by-id/usb-Test_Camera-video-index0");
    awaitPictures(30);
    std::this_thread::sleep_for(100ms);
    const std::optional<double> first = camera.stop();

    ASSERT_TRUE(first);
    EXPECT_EQ(first, log->firstHostTime);
    EXPECT_GE(*first, before);
    EXPECT_EQ(log->deviceID, "/dev/v4l/by-id/usb-Test_Camera-video-index0");
    EXPECT_FALSE(log->running);
    const auto probed = probe(movie());
    EXPECT_NE(probed.at("format").at("format_name").get<std::string>().find("mov"),
              std::string::npos);
    const auto video = streamOf(probed, "video");
    ASSERT_FALSE(video.is_null());
    EXPECT_EQ(video.at("codec_name"), "h264");
    EXPECT_EQ(video.at("width"), 1280);
    EXPECT_EQ(video.at("height"), 720);
    EXPECT_EQ(std::stod(video.at("start_time").get<std::string>()), 0);
    // 30 pictures 1/30 s apart, the last one shown for as long as the one before. A machine too
    // busy to encode in time leaves some out, as a real take would, and says how many.
    const std::int64_t dropped = camera.droppedFrameCount();
    EXPECT_LT(dropped, 15);
    EXPECT_EQ(video.at("nb_frames"), std::to_string(30 - dropped));
    EXPECT_NEAR(std::stod(video.at("duration").get<std::string>()), 1.0,
                0.002 + static_cast<double>(dropped) / 30);
}

TEST_F(CameraRecorderTest, ACameraOfAnotherShapeIsCroppedAroundItsCentreNotStretched) {
    if (!haveMediaTools()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    // 4:3: scaled twice over to 1280 × 960, then 120 rows cut off at the top and at the bottom.
    CameraRecorder camera = recorder({640, 480, 30, kPace, 5});
    camera.start(movie(), std::nullopt);
    awaitPictures(5);
    ASSERT_TRUE(camera.stop());
    EXPECT_EQ(log->deviceID, "");

    const std::vector<std::uint8_t> grey = firstPicture();
    ASSERT_EQ(grey.size(), std::size_t(kWebcamWidth) * kWebcamHeight);
    const auto at = [&](int x, int y) { return grey[std::size_t(y) * kWebcamWidth + x]; };
    // The white disc's extent through the picture's centre, across and down.
    const auto extent = [&](bool across) {
        int first = -1, last = -1;
        const int n = across ? kWebcamWidth : kWebcamHeight;
        for (int i = 0; i < n; ++i)
            if ((across ? at(i, 360) : at(640, i)) > 128) {
                if (first < 0) first = i;
                last = i;
            }
        return std::pair{first, last};
    };
    const auto [left, right] = extent(true);
    const auto [top, bottom] = extent(false);
    // A disc of radius 120 becomes one of 240, centred; a stretch would squash it to 180 tall.
    EXPECT_NEAR((left + right) / 2.0, 639.5, 3);
    EXPECT_NEAR((top + bottom) / 2.0, 359.5, 3);
    EXPECT_NEAR(right - left + 1, 480, 6);
    EXPECT_NEAR(bottom - top + 1, 480, 6);
    // The camera's top rows, where its grey bar is, are cut off.
    int brightest = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < kWebcamWidth; ++x) brightest = std::max<int>(brightest, at(x, y));
    EXPECT_LT(brightest, 40);
}

TEST_F(CameraRecorderTest, AFailedStartLeavesNoFile) {
    struct Case {
        const char* name;
        FakeVideoSource::StartFailure failure;
        int code;
        std::optional<std::string> description;
    };
    const Case cases[] = {
        {"no camera", FakeVideoSource::StartFailure::noCamera, 31, "no camera"},
        {"unreadable pictures", FakeVideoSource::StartFailure::format, 32, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(movie()) << "an older take";
        FakeVideoSource::Settings settings;
        settings.failure = c.failure;
        CameraRecorder camera = recorder(settings);
        try {
            camera.start(movie(), std::nullopt);
            ADD_FAILURE() << "started";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.description(), c.description);
        }
        EXPECT_FALSE(fs::exists(movie()));
        EXPECT_FALSE(camera.stop());
    }
}

TEST_F(CameraRecorderTest, AStopBeforeAnyPictureGivesNoStartTime) {
    CameraRecorder camera = recorder({1280, 720, 30, 1, 0});
    camera.start(movie(), std::nullopt);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(camera.stop());
    EXPECT_FALSE(log->running);
    EXPECT_FALSE(camera.stop());  // a second stop has nothing more to say
}

}  // namespace
}  // namespace mirvo::capture
