#include "app/model/recording/TakeRecovery.h"

#include <gtest/gtest.h>
#include <QColor>
#include <QImage>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/model/recording/tests/CutOffTakes.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeDisplayServer.h"
#include "app/model/tests/ModelFixture.h"
#include "capture/CaptureSession.h"
#include "capture/EventJournal.h"
#include "capture/MasterMovieWriter.h"
#include "core/FileIO.h"
#include "core/Json.h"
#include "core/SessionBundle.h"
#include "core/TrackLog.h"
#include "platform/FakeAudioSource.h"
#include "platform/FakeInputListener.h"
#include "platform/FakeScreenStream.h"
#include "platform/FakeVideoSource.h"
#include "platform/HostClock.h"
#include "platform/media/VideoDecoder.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = testing::kTakeWidth, kHeight = testing::kTakeHeight;
constexpr double kFps = testing::kTakeFps;
using testing::writeJournal;
using testing::writeMaster;

double lastPictureTime(const fs::path& movie) {
    platform::VideoDecoder decoder(movie);
    double last = -1;
    while (auto frame = decoder.next()) last = frame->time;
    return last;
}

InputEvent event(double t, EventKind kind, double x) {
    InputEvent e;
    e.t = t;
    e.kind = kind;
    e.pos = {x, 10};
    if (kind == EventKind::click) e.button = 0;
    if (kind == EventKind::keyDown) e.key = "Ctrl+S";
    return e;
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = readFile(entry.path());
    return files;
}

// Records into `bundle` on fake devices with capture's own files: narration heard 0.2 s before
// the first picture, system audio 0.125 s after it, a camera started with the take (its offset
// goes to `webcamExpected`); two seconds of pictures as they come, so that the first fragments of
// the movie are whole, then killed.
[[noreturn]] void recordAndDie(const fs::path& bundle, const fs::path& webcamExpected) {
    capture::CaptureDevices devices;
    auto display = std::make_unique<FakeDisplayServer>();
    display->screens = {{1, {0, 0, kWidth, kHeight}, true}};
    devices.displayServer = std::move(display);
    devices.input = std::make_unique<platform::FakeInputListener>();
    auto stream = std::make_shared<platform::FakeScreenStream::Feed>();
    devices.screen = std::make_unique<platform::FakeScreenStream>(stream);
    auto mic = std::make_shared<platform::FakeAudioSource::Feed>();
    auto system = std::make_shared<platform::FakeAudioSource::Feed>();
    devices.microphoneSource = [mic] { return std::make_unique<platform::FakeAudioSource>(mic); };
    devices.systemAudioSource = [system] {
        return std::make_unique<platform::FakeAudioSource>(system);
    };
    std::shared_ptr<platform::FakeVideoSource::Log> camera;
    devices.camera = [&camera] {
        auto source = std::make_unique<platform::FakeVideoSource>(
            platform::FakeVideoSource::Settings{.width = 160, .height = 90, .fps = 10});
        camera = source->log();
        return source;
    };
    capture::CaptureSession session(bundle, std::move(devices));
    session.recordNarration = session.recordSystemAudio = session.recordWebcam = true;
    session.start();
    const double epoch = platform::hostTimeSeconds();
    mic->deliver(4410, 0.25f, epoch - 0.2);
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < 66; ++i) {
        std::this_thread::sleep_until(begin + std::chrono::milliseconds(i * 1000 / 30));
        stream->deliver(std::uint8_t(i * 3), epoch + i / 30.0);
        if (i == 4) system->deliver(960, 0.5f, epoch + 0.125);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::lock_guard lock(camera->mutex);
    replaceFile(webcamExpected, json::encode(*camera->firstHostTime - epoch));
    std::raise(SIGKILL);
    std::abort();
}

class TakeRecoveryTest : public testing::ModelFixture {
  protected:
    fs::path sessions() const { return dir.path() / "sessions"; }

    // No model and an empty sessions folder, for the next case of a table.
    void restart() {
        model.reset();
        workPool()->waitForDone();
        fs::remove_all(sessions());
        fs::create_directories(sessions());
    }

    // A bundle in the sessions folder with a master of `pictures` pictures and a journal.
    fs::path cutOffTake(const std::string& name, int pictures = 90, bool finished = false) {
        const fs::path bundle = sessions() / name;
        fs::create_directories(bundle);
        writeMaster(bundle / "screen.mov", pictures, finished);
        writeJournal(bundle / "events.jsonl", journalled);
        return bundle;
    }

    // In the journal's order, which is the time order a take appends in; the last lies after
    // every picture that can survive.
    const std::vector<InputEvent> journalled = {
        event(0.2, EventKind::move, 1), event(0.5, EventKind::click, 2),
        event(0.9, EventKind::keyDown, 3), event(5.0, EventKind::click, 4)};
};

TEST_F(TakeRecoveryTest, ACutOffTakeIsCompletedListedAndSaidToBeRecovered) {
    struct Case {
        const char* what;
        int pictures;
        bool finished;
    };
    const Case cases[] = {
        {"killed in its fourth second: the last fragment is lost", 100, false},
        {"a finished movie whose meta was never written", 45, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        const fs::path bundle = cutOffTake("2026-01-02T03-04-05Z.mirvo", c.pictures, c.finished);
        replaceFile(bundle / "narration.wav", "the microphone's track");

        const double lastPicture = lastPictureTime(bundle / "screen.mov");
        const double lastWritten = (c.pictures - 1) / kFps;
        if (c.finished) {
            EXPECT_NEAR(lastPicture, lastWritten, 1e-3);
        } else {
            EXPECT_GT(lastPicture, 0.9) << "at least the first fragment survives";
            EXPECT_LT(lastPicture, lastWritten) << "the fragment being gathered is lost";
        }

        AppModel& m = start();

        const SessionBundle loaded = SessionBundle::load(bundle);
        EXPECT_EQ(loaded.meta.pixelWidth, kWidth);
        EXPECT_EQ(loaded.meta.pixelHeight, kHeight);
        // Up to the end of the last picture that survived, which shows for at most a frame.
        EXPECT_GE(loaded.meta.duration, lastPicture);
        EXPECT_LE(loaded.meta.duration, lastPicture + 1 / kFps);
        EXPECT_EQ(loaded.meta.narrationOffset, 0.0);
        EXPECT_FALSE(loaded.meta.webcamOffset);
        EXPECT_FALSE(loaded.meta.title);
        // The cut-short line and the input after the last picture are gone.
        EXPECT_EQ(loaded.events, std::vector<InputEvent>(journalled.begin(), journalled.end() - 1));

        ASSERT_EQ(m.recordings().items().size(), 1u);
        EXPECT_EQ(m.recordings().items().front().url, bundle);
        EXPECT_EQ(m.recordings().items().front().duration, loaded.meta.duration);
        EXPECT_EQ(m.recordings().selected(), bundle);
        EXPECT_EQ(m.status().errorMessage(), "Mirvo recovered a recording that was cut off: " +
                                                 m.recordings().items().front().name +
                                                 ". Its last second may be missing.");
    }
}

// Capture keeps each side track's offset in tracks.json as soon as it knows it; a take cut off
// before that, or whose file does not decode, has its tracks laid on the first picture.
TEST_F(TakeRecoveryTest, ARecoveredTakeKeepsTheSideOffsetsCaptureKept) {
    struct Case {
        const char* what;
        std::optional<std::string> trackLog;
        std::optional<double> narration, webcam, systemAudio;
    };
    const Case cases[] = {
        {"offsets kept", R"({"changes":[],"narrationOffset":-0.2,"systemAudioOffset":0.125})", -0.2,
         std::nullopt, 0.125},
        {"a track whose file is gone is left out",
         R"({"changes":[],"narrationOffset":-0.2,"webcamOffset":0.5,"systemAudioOffset":0.125})",
         -0.2, std::nullopt, 0.125},
        {"cut off before the offsets were known", std::nullopt, 0.0, std::nullopt, 0.0},
        {"a file that does not decode", R"({"narrationOffset":"soon")", 0.0, std::nullopt, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        const fs::path bundle = cutOffTake("2026-01-02T03-04-05Z.mirvo");
        replaceFile(bundle / "narration.wav", "the microphone's track");
        replaceFile(bundle / "system.wav", "the system's track");
        if (c.trackLog) replaceFile(bundle / "tracks.json", *c.trackLog);

        start();

        const SessionBundle loaded = SessionBundle::load(bundle);
        EXPECT_EQ(loaded.meta.narrationOffset, c.narration);
        EXPECT_EQ(loaded.meta.webcamOffset, c.webcam);
        EXPECT_EQ(loaded.meta.systemAudioOffset, c.systemAudio);
    }
}

// A take killed mid-way, on fake devices but with capture's own files: its recovered audio and
// webcam start where they started against the first picture, not on it.
TEST_F(TakeRecoveryTest, ASigkilledTakeIsRecoveredWithItsSideTracksInPlace) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dying process runs this test afresh and finds its folder through the environment.
    static constexpr const char* kFolderVariable = "MIRVO_TEST_KILLED_TAKE";
    if (!std::getenv(kFolderVariable)) ::setenv(kFolderVariable, sessions().c_str(), 1);
    const fs::path folder = std::getenv(kFolderVariable);
    const fs::path bundle = folder / "2026-01-02T03-04-05Z.mirvo";
    const fs::path webcamExpected = folder / "webcam-offset";
    constexpr double kFrame = 1 / 60.0;
    EXPECT_EXIT(recordAndDie(bundle, webcamExpected), ::testing::KilledBySignal(SIGKILL), "");
    ASSERT_FALSE(fs::exists(bundle / "meta.json"));
    const double webcam = json::decode<double>(readFile(webcamExpected));
    fs::remove(webcamExpected);

    AppModel& m = start();

    ASSERT_EQ(m.recordings().items().size(), 1u);
    const SessionBundle loaded = SessionBundle::load(bundle);
    EXPECT_GT(loaded.meta.duration, 0.9);
    ASSERT_TRUE(loaded.meta.narrationOffset && loaded.meta.systemAudioOffset &&
                loaded.meta.webcamOffset);
    EXPECT_NEAR(*loaded.meta.narrationOffset, -0.2, kFrame);
    EXPECT_NEAR(*loaded.meta.systemAudioOffset, 0.125, kFrame);
    EXPECT_NEAR(*loaded.meta.webcamOffset, webcam, kFrame);
    ::unsetenv(kFolderVariable);
}

TEST_F(TakeRecoveryTest, SeveralRecoveredTakesAreCountedInOneSentence) {
    cutOffTake("2026-01-02T03-04-05Z.mirvo");
    cutOffTake("2026-01-02T03-09-00Z.mirvo");
    AppModel& m = start();
    EXPECT_EQ(m.recordings().items().size(), 2u);
    EXPECT_EQ(m.status().errorMessage(),
              "Mirvo recovered 2 recordings that were cut off; the last second of each may be "
              "missing.");
}

TEST_F(TakeRecoveryTest, WhatCannotBeRecoveredOrNeedsNoRecoveryIsLeftAsItIs) {
    struct Case {
        const char* what;
        void (*spoil)(const fs::path& bundle);
        bool listed;
    };
    const Case cases[] = {
        {"no master", [](const fs::path& b) { fs::remove(b / "screen.mov"); }, false},
        {"a master that is no movie",
         [](const fs::path& b) { replaceFile(b / "screen.mov", std::string(4096, 'x')); }, false},
        {"a master cut before its first picture",
         [](const fs::path& b) { writeMaster(b / "screen.mov", 20, false); }, false},
        {"no journal", [](const fs::path& b) { fs::remove(b / "events.jsonl"); }, false},
        {"a journal damaged inside",
         [](const fs::path& b) { replaceFile(b / "events.jsonl", "{\"t\":1}\nnot json\n{}\n"); },
         false},
        {"a meta.json already there",
         [](const fs::path& b) {
             replaceFile(b / "meta.json", SessionBundle::encodeMeta(testing::meta("Kept")));
         },
         true},
        {"a meta.json that does not decode",
         [](const fs::path& b) { replaceFile(b / "meta.json", "{"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        const fs::path bundle = cutOffTake("2026-01-02T03-04-05Z.mirvo", 40);
        c.spoil(bundle);
        const auto before = contents(bundle);

        AppModel& m = start();

        EXPECT_EQ(contents(bundle), before);
        EXPECT_EQ(m.recordings().items().size(), c.listed ? 1u : 0u);
        EXPECT_FALSE(m.status().errorMessage());
    }
}

TEST_F(TakeRecoveryTest, OnlyStartUpRecovers) {
    AppModel& m = start();
    const fs::path bundle = cutOffTake("2026-01-02T03-04-05Z.mirvo");
    // A take this process records looks the same while it runs: a rescan must leave it alone.
    m.refreshLibrary();
    EXPECT_FALSE(fs::exists(bundle / "meta.json"));
    EXPECT_TRUE(m.recordings().items().empty());
}

}  // namespace
}  // namespace mirvo::app
