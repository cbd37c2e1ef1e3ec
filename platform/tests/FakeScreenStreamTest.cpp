// The fake screen stream stands in for the X server in the session's tests, so it must keep the
// stream's promises: nothing after stop or after the end, one end, a start that can fail.
#include "platform/FakeScreenStream.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace mirvo::platform {
namespace {

TEST(FakeScreenStream, DeliversWhatTheTestSaysUntilStoppedOrEnded) {
    FakeScreenStream stream;
    auto feed = stream.feed();
    std::vector<ScreenFrame> frames;
    std::vector<std::string> stops;
    auto onFrame = [&](const ScreenFrame& f) {
        frames.push_back(f);
        EXPECT_EQ(f.pixels[f.bytesPerLine * f.height - 1], 0x7f);
    };
    auto onStopped = [&](const std::string& reason) { stops.push_back(reason); };

    const ScreenStreamConfig config{.window = 42u, .width = 64, .height = 48, .fps = 30};
    stream.start(config, onFrame, onStopped);
    ASSERT_TRUE(feed->config());
    EXPECT_EQ(feed->config()->window, 42u);
    feed->deliver(0x7f, 10.5);
    feed->deliver(8, 6, 0x7f, 10.6);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].width, 64);
    EXPECT_EQ(frames[0].bytesPerLine, 256);
    EXPECT_EQ(frames[0].hostTime, 10.5);
    EXPECT_EQ(frames[1].height, 6);

    feed->end("the window was closed");
    feed->end("again");
    feed->deliver(0x7f, 11);
    EXPECT_EQ(stops, std::vector<std::string>{"the window was closed"});
    EXPECT_EQ(frames.size(), 2u);
    EXPECT_FALSE(feed->running());

    // Stopped from its own handler: that call finishes, nothing follows.
    stream.start(
        config, [&](const ScreenFrame& f) { frames.push_back(f), stream.stop(); }, onStopped);
    feed->deliver(0x7f, 12);
    feed->deliver(0x7f, 13);
    feed->end("late");
    EXPECT_EQ(frames.size(), 3u);
    EXPECT_EQ(stops.size(), 1u);

    feed->setStartError("the X server has no MIT-SHM extension");
    EXPECT_THROW(stream.start(config, onFrame, onStopped), std::runtime_error);
    EXPECT_FALSE(feed->running());
}

}  // namespace
}  // namespace mirvo::platform
