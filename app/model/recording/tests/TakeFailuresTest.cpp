// Takes recorded through the model by the real capture session on fake devices, whose files stop
// taking writes, whose movie cannot be completed or whose process dies mid-take: what was recorded
// is kept and listed once recovered, and the user is told what ended the take.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QCoreApplication>
#include <QRect>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/model/library/SessionLibrary.h"
#include "app/model/recording/X11CaptureService.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeDisplayServer.h"
#include "app/model/tests/ModelFixture.h"
#include "capture/CaptureSession.h"
#include "core/FileIO.h"
#include "core/SessionBundle.h"
#include "core/tests/FullDisk.h"
#include "platform/FakeAudioSource.h"
#include "platform/FakeInputListener.h"
#include "platform/FakeScreenStream.h"
#include "platform/HostClock.h"
#include "platform/media/DecodedAudio.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 320, kHeight = 180;

// What every take records from: a display of kWidth × kHeight whose pictures and microphone the
// test feeds, and an input listener that hears nothing but the pointer standing still.
struct Devices {
    std::shared_ptr<platform::FakeScreenStream::Feed> screen =
        std::make_shared<platform::FakeScreenStream::Feed>();
    std::shared_ptr<platform::FakeAudioSource::Feed> microphone =
        std::make_shared<platform::FakeAudioSource::Feed>();
    // Stands between the session and the real movie sink; empty: nothing does.
    std::function<std::unique_ptr<capture::MasterSink>(std::unique_ptr<capture::MasterSink>)>
        wrapSink;

    capture::CaptureDevices make() const {
        capture::CaptureDevices devices;
        auto server = std::make_unique<FakeDisplayServer>();
        server->screens = {{1, {0, 0, kWidth, kHeight}, true}};
        devices.displayServer = std::move(server);
        devices.input = std::make_unique<platform::FakeInputListener>();
        devices.screen = std::make_unique<platform::FakeScreenStream>(screen);
        devices.microphoneSource = [feed = microphone] {
            return std::make_unique<platform::FakeAudioSource>(feed);
        };
        if (wrapSink)
            devices.masterSink = [wrap = wrapSink](const fs::path& file, int width, int height) {
                return wrap(capture::makeMasterMovieSink(file, width, height));
            };
        return devices;
    }

    // A new picture (a grey that changes each time) and 20 ms of narration, stamped now.
    void feed(int tick) const {
        const double now = platform::hostTimeSeconds();
        screen->deliver(static_cast<std::uint8_t>(40 + tick * 7 % 200), now);
        microphone->deliver(960, 0.25f, now);
    }
};

// Takes on the devices; the volume's free space says nothing of what the files can take, as with a
// quota.
class DeviceCapture final : public CaptureService {
  public:
    DeviceCapture(const Devices& devices, std::vector<fs::path>& bundles)
        : m_devices(devices), m_bundles(bundles) {}
    std::unique_ptr<Take> makeTake(const fs::path& bundle, TakeSettings settings) override {
        m_bundles.push_back(bundle);
        return makeSessionTake(bundle, std::move(settings), m_devices.make());
    }
    std::int64_t freeBytes(const fs::path&) override {
        return std::numeric_limits<std::int64_t>::max();
    }
    std::vector<QRect> screens() override { return {QRect(0, 0, kWidth, kHeight)}; }
    std::optional<QRect> screenFor(const capture::CaptureTarget&) override {
        return QRect(0, 0, kWidth, kHeight);
    }

  private:
    const Devices& m_devices;
    std::vector<fs::path>& m_bundles;
};

// The real sink, except that the movie cannot be completed.
class UnfinishableSink final : public capture::MasterSink {
  public:
    explicit UnfinishableSink(std::unique_ptr<capture::MasterSink> sink)
        : m_sink(std::move(sink)) {}
    void write(const QImage& picture, double time) override { m_sink->write(picture, time); }
    void finish() override {
        throw std::system_error(EIO, std::generic_category(), "finish screen.mov");
    }

  private:
    std::unique_ptr<capture::MasterSink> m_sink;
};

class TakeFailuresTest : public testing::ModelFixture {
  protected:
    fs::path sessions() const { return dir.path() / "sessions"; }

    // A model (the one before it gone) that records narration at once on the devices.
    AppModel& startRecorder() {
        model.reset();
        workPool()->waitForDone();
        AppServices services = fixtureServices();
        services.capture = std::make_unique<DeviceCapture>(devices, bundles);
        AppModel& m = start(std::move(services));
        AppSettings settings = m.settingsStore().settings();
        settings.countdownSeconds = 0;
        settings.recordNarration = true;
        m.settingsStore().setSettings(settings);
        return m;
    }

    // Whether the movie holds pictures on the disk. A loaded machine may have written none two
    // seconds in (the first bytes wait in the writer's buffer), and a movie without one has
    // nothing to recover.
    bool moviePicturesWritten() const {
        std::error_code unknown;
        return !bundles.empty() &&
               fs::file_size(bundles.back() / "screen.mov", unknown) >= kMovieWritten && !unknown;
    }
    static constexpr std::uintmax_t kMovieWritten = 36 * 1024;

    // Records, feeding pictures and narration, then runs `midway` two seconds in, once the movie
    // holds pictures, and goes on until the take has stopped; false when it did not stop within
    // a generous while.
    bool record(AppModel& m, const std::function<void(AppModel&)>& midway) {
        m.takes().startRecording(capture::CaptureTarget::display());
        const auto begun = Clock::now();
        bool midwayDone = false;
        for (int tick = 0;; ++tick) {
            devices.feed(tick);
            QCoreApplication::sendPostedEvents();
            if (m.status().phase().kind == AppModel::Phase::Kind::idle) return true;
            const auto elapsed = Clock::now() - begun;
            if (!midwayDone && elapsed > 2s && moviePicturesWritten()) {
                midwayDone = true;
                if (midway) midway(m);
            }
            if (elapsed > 40s) return false;
            std::this_thread::sleep_for(20ms);
        }
    }

    Devices devices;
    std::vector<fs::path> bundles;
};

// A file of the take that stops taking writes (a full disk, a quota) ends the take within moments,
// and so does a movie that cannot be completed at the stop: the user learns which file and why,
// and finds the take in the library with its first seconds and its narration.
TEST_F(TakeFailuresTest, ATakeWhoseFilesFailIsStoppedAndListedWithWhatItRecorded) {
    const auto fillDiskUnder = [this](const char* file) {
        return [this, file](AppModel&) {
            EXPECT_GT(mirvo::testing::fillDiskUnder(bundles.back() / file), 0) << file;
        };
    };
    const auto full = [](const char* file) {
        return std::string("could not write \"") + file + "\": No space left on device";
    };
    const std::string recovered = ". What was recorded until then was recovered.";
    struct Case {
        const char* what;
        std::function<void(AppModel&)> midway;
        std::string message;
        bool unfinishable = false;
    };
    const Case cases[] = {
        {"the disk fills up under the movie", fillDiskUnder("screen.mov"),
         "Recording failed: " + full("screen.mov") + recovered},
        {"the disk fills up under the events", fillDiskUnder("events.jsonl"),
         "Recording was stopped early: " + full("events.jsonl") + "."},
        {"the disk fills up under the narration", fillDiskUnder("narration.wav"),
         "Recording was stopped early: " + full("narration.wav") + "."},
        {"the movie cannot be completed", [](AppModel& m) { m.takes().stopRecording(nullptr); },
         "Recording failed: finish screen.mov: Input/output error" + recovered, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        devices.wrapSink = nullptr;
        if (c.unfinishable)
            devices.wrapSink = [](std::unique_ptr<capture::MasterSink> sink) {
                return std::make_unique<UnfinishableSink>(std::move(sink));
            };
        AppModel& m = startRecorder();
        ASSERT_TRUE(record(m, c.midway)) << "the take went on";
        EXPECT_EQ(m.status().errorMessage(), QString::fromStdString(c.message));
        const fs::path bundle = bundles.back();
        ASSERT_TRUE(SessionLibrary::find(m.recordings().items(), bundle))
            << "the take is not listed";
        EXPECT_EQ(m.recordings().selected(), bundle);
        const SessionBundle loaded = SessionBundle::load(bundle);
        EXPECT_GE(loaded.meta.duration, 1.0);
        EXPECT_TRUE(loaded.meta.narrationOffset);
        EXPECT_GE(platform::decodeAudioFile(bundle / "narration.wav").frameCount(), 48000u);
    }
}

// The recordings' folder on a small file system of its own that fills up mid-take, which the
// free space the model reads does not show: the take ends, says why, and is listed once there is
// room again (at once when the disk still took its metadata, else at the next start).
TEST_F(TakeFailuresTest, ADiskThatFillsUpEndsTheTakeWhichIsListedOnceThereIsRoom) {
    if (::mount("tmpfs", sessions().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m") != 0)
        GTEST_SKIP() << "cannot mount a small file system for the recordings here: "
                     << std::strerror(errno);
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{sessions()};
    const fs::path filler = sessions() / "filler";
    replaceFile(filler, std::string(1'400'000, 'x'));

    AppModel& m = startRecorder();
    ASSERT_TRUE(record(m, nullptr)) << "the take went on into a full disk";
    ASSERT_TRUE(m.status().errorMessage());
    std::cout << m.status().errorMessage()->toStdString() << "\n";
    EXPECT_TRUE(m.status().errorMessage()->contains(QStringLiteral("No space left on device")));
    EXPECT_TRUE(fs::exists(bundles.back()));

    fs::remove(filler);
    AppModel& restarted = startRecorder();
    const auto item = SessionLibrary::find(restarted.recordings().items(), bundles.back());
    ASSERT_TRUE(item) << "the take is not listed";
    EXPECT_GE(item->duration, 1.0);
    model.reset();
    workPool()->waitForDone();
}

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
    EXPECT_EQ(m.recordings().items().size(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = SessionLibrary::find(m.recordings().items(), folder / c.name);
        ASSERT_TRUE(item) << "not recovered";
        EXPECT_GE(item->duration, kKillAfter - 1.2);
        EXPECT_LE(item->duration, kKillAfter + 0.1);
    }
    EXPECT_EQ(m.status().errorMessage(),
              "Mirvo recovered 2 recordings that were cut off; the last second of each may be "
              "missing.");
}

}  // namespace
}  // namespace mirvo::app
