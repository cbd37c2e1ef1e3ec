#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "capture/MicRecorder.h"
#include "capture/SystemAudioWriter.h"
#include "core/Error.h"
#include "platform/FakeAudioSource.h"
#include "platform/media/DecodedAudio.h"

namespace mirvo::capture {
namespace {

namespace fs = std::filesystem;
using platform::FakeAudioSource;

class SideAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/mirvo-side-audio.XXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir); }

    void writeOld(const fs::path& file) { std::ofstream(file) << "an older take"; }

    fs::path dir;
    std::shared_ptr<FakeAudioSource::Feed> feed = std::make_shared<FakeAudioSource::Feed>();
};

TEST_F(SideAudioTest, MicRecorderKeepsTheInputsFormatAndItsFirstChunksTime) {
    const struct { int rate, channels; } formats[] = {{48000, 1}, {44100, 2}, {16000, 4}};
    for (const auto& f : formats) {
        SCOPED_TRACE(std::to_string(f.rate) + " Hz × " + std::to_string(f.channels));
        const fs::path file = dir / "narration.wav";
        writeOld(file);
        feed->setFormat(f.rate, f.channels);
        MicRecorder recorder(std::make_unique<FakeAudioSource>(feed));
        recorder.start(file, std::nullopt);
        EXPECT_EQ(feed->started()->source, "");
        feed->deliver(1000, 0.5f, 100.25);
        feed->deliver(500, -0.5f, 100.5);
        EXPECT_EQ(recorder.stop(), 100.25);
        EXPECT_FALSE(feed->running());
        EXPECT_EQ(recorder.stop(), 100.25);
        const platform::DecodedAudio back = platform::decodeAudioFile(file);
        EXPECT_EQ(back.sampleRate, f.rate);
        EXPECT_EQ(back.channels, f.channels);
        EXPECT_EQ(back.frameCount(), 1500u);
    }
}

TEST_F(SideAudioTest, MicRecorderThatHeardNothingHasNoStartTime) {
    MicRecorder recorder(std::make_unique<FakeAudioSource>(feed));
    recorder.start(dir / "narration.wav", "mic");
    EXPECT_EQ(feed->started()->source, "mic");
    EXPECT_EQ(recorder.stop(), std::nullopt);
}

TEST_F(SideAudioTest, AFailedMicStartLeavesNoFileAndNoRunningSource) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        fs::path file;
        int code;  // 0: the other error passes on
    };
    const Case cases[] = {
        {"no input", [&] { feed->setStartError("no audio server: Connection refused", true); },
         dir / "narration.wav", 30},
        {"source fails", [&] { feed->setStartError("audio: cannot record from mic", false); },
         dir / "narration.wav", 0},
        {"no such folder", [&] { feed->setStartError("", false); }, dir / "gone" / "narration.wav",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (fs::exists(c.file.parent_path())) writeOld(c.file);
        c.setUp();
        MicRecorder recorder(std::make_unique<FakeAudioSource>(feed));
        try {
            recorder.start(c.file, std::nullopt);
            ADD_FAILURE() << "started";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_STREQ(e.what(), "no microphone input");
        } catch (const std::exception&) {
            EXPECT_EQ(c.code, 0);
        }
        EXPECT_FALSE(fs::exists(c.file));
        EXPECT_FALSE(feed->running());
        EXPECT_EQ(recorder.stop(), std::nullopt);
    }
}

TEST_F(SideAudioTest, SystemAudioFileIsMadeByTheFirstChunkAndStampedWithItsTime) {
    const fs::path file = dir / "system.wav";
    writeOld(file);
    feed->setFormat(48000, 2);
    SystemAudioWriter writer(file);
    EXPECT_FALSE(fs::exists(file));  // the older take is gone before anything arrives
    writer.start(std::make_unique<FakeAudioSource>(feed));
    EXPECT_EQ(feed->started()->kind, platform::AudioCapture::Kind::outputMonitor);
    EXPECT_FALSE(fs::exists(file));
    feed->deliver(0, 0.5f, 7.0);  // empty: ignored
    feed->deliver(480, 0.5f, 7.5);
    feed->deliver(480, 0.25f, 7.51);
    EXPECT_EQ(writer.stop(), 7.5);
    EXPECT_FALSE(feed->running());
    const platform::DecodedAudio back = platform::decodeAudioFile(file);
    EXPECT_EQ(back.sampleRate, 48000);
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.frameCount(), 960u);
}

TEST_F(SideAudioTest, SystemAudioThatHeardNothingOrCouldNotStartLeavesNoFile) {
    {
        SystemAudioWriter writer(dir / "system.wav");
        writer.start(std::make_unique<FakeAudioSource>(feed));
        EXPECT_EQ(writer.stop(), std::nullopt);
        EXPECT_FALSE(fs::exists(dir / "system.wav"));
    }
    feed->setStartError("no audio output", true);
    SystemAudioWriter writer(dir / "system.wav");
    EXPECT_THROW(writer.start(std::make_unique<FakeAudioSource>(feed)), platform::NoAudioSource);
    EXPECT_FALSE(fs::exists(dir / "system.wav"));
    EXPECT_EQ(writer.stop(), std::nullopt);
}

TEST_F(SideAudioTest, SystemAudioThatCannotCreateItsFileIsFailedForGood) {
    fs::create_directory(dir / "gone");
    SystemAudioWriter writer(dir / "gone" / "system.wav");
    writer.start(std::make_unique<FakeAudioSource>(feed));
    fs::remove(dir / "gone");
    feed->deliver(480, 0.5f, 1.0);
    fs::create_directory(dir / "gone");
    feed->deliver(480, 0.5f, 1.01);  // would succeed now, but the writer has failed
    EXPECT_EQ(writer.stop(), std::nullopt);
    EXPECT_FALSE(fs::exists(dir / "gone" / "system.wav"));
}

}  // namespace
}  // namespace mirvo::capture
