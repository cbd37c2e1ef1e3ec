// Takes recorded by the real capture session on fake devices whose process dies mid-take: what
// was recorded is listed once the model recovers it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/model/SessionLibrary.h"
#include "app/model/tests/FakeDisplayServer.h"
#include "app/model/tests/ModelFixture.h"
#include "capture/CaptureSession.h"
#include "platform/FakeInputListener.h"
#include "platform/FakeScreenStream.h"
#include "platform/HostClock.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 320, kHeight = 180;

// What every take records from: a display of kWidth × kHeight whose pictures the test feeds, and
// an input listener that hears nothing but the pointer standing still.
struct Devices {
    std::shared_ptr<platform::FakeScreenStream::Feed> screen =
        std::make_shared<platform::FakeScreenStream::Feed>();

    capture::CaptureDevices make() const {
        capture::CaptureDevices devices;
        auto server = std::make_unique<FakeDisplayServer>();
        server->screens = {{1, {0, 0, kWidth, kHeight}, true}};
        devices.displayServer = std::move(server);
        devices.input = std::make_unique<platform::FakeInputListener>();
        devices.screen = std::make_unique<platform::FakeScreenStream>(screen);
        return devices;
    }
};

class TakeFailuresTest : public testing::ModelFixture {
  protected:
    fs::path sessions() const { return dir.path() / "sessions"; }

    Devices devices;
};

// A take whose process is killed is recovered at the next start up to about a second before the
// kill, also when the screen stood still and the stream sent its first picture only.
TEST_F(TakeFailuresTest, AKilledTakeIsRecoveredWhetherTheScreenMovedOrStoodStill) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dying process runs this test afresh and finds the folder through the environment.
    static constexpr const char* kFolderVariable = "MIRVO_TEST_KILLED_TAKES";
    if (!std::getenv(kFolderVariable)) ::setenv(kFolderVariable, sessions().c_str(), 1);
    const fs::path folder = std::getenv(kFolderVariable);
    constexpr double kKillAfter = 3.5;  // half way through a fragment
    struct Case {
        const char* name;
        bool moving;
    };
    const Case cases[] = {{"moving.mirvo", true}, {"still.mirvo", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                capture::CaptureSession session(folder / c.name, devices.make());
                session.start();
                const double epoch = platform::hostTimeSeconds();
                devices.screen->deliver(0x40, epoch);
                const auto killAt = Clock::now() + std::chrono::duration<double>(kKillAfter);
                for (int tick = 1; Clock::now() < killAt; ++tick) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1000 / 30));
                    if (c.moving)
                        devices.screen->deliver(static_cast<std::uint8_t>(tick),
                                                platform::hostTimeSeconds());
                }
                std::raise(SIGKILL);
            },
            ::testing::KilledBySignal(SIGKILL), "");
    }
    ::unsetenv(kFolderVariable);

    AppModel& m = start();
    EXPECT_EQ(m.library().size(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = SessionLibrary::find(m.library(), folder / c.name);
        ASSERT_TRUE(item) << "not recovered";
        EXPECT_GE(item->duration, kKillAfter - 1.2);
        EXPECT_LE(item->duration, kKillAfter + 0.1);
    }
    EXPECT_EQ(m.errorMessage(),
              "Mirvo recovered 2 recordings that were cut off; the last second of each may be "
              "missing.");
}

}  // namespace
}  // namespace mirvo::app
