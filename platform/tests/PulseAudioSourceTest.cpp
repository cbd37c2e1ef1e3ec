#include "platform/pulse/PulseAudioSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "TestDesktop.h"
#include "platform/HostClock.h"

namespace mirvo::platform {
namespace {

// Seconds of wall-clock slack in lengths and start times (the onsets are checked to 20 ms).
constexpr double kSlack = 0.3;

using mirvo::testing::TestDesktop;
using namespace std::chrono_literals;

// Keeps every chunk a source delivers.
struct Recording {
    std::mutex mutex;
    std::vector<float> samples;
    std::vector<double> chunkTimes;
    std::vector<std::size_t> chunkFrames;
    AudioChunk format;

    AudioSource::ChunkHandler handler() {
        return [this](const AudioChunk& c) {
            std::lock_guard lock(mutex);
            format = c;
            samples.insert(samples.end(), c.samples, c.samples + c.frames * c.channels);
            chunkTimes.push_back(c.hostTime);
            chunkFrames.push_back(c.frames);
        };
    }
    // The host time of the first sample louder than `level`, absent when none is.
    std::optional<double> onset(float level) {
        std::lock_guard lock(mutex);
        std::size_t first = 0;
        for (std::size_t i = 0; i < chunkTimes.size(); ++i) {
            for (std::size_t f = 0; f < chunkFrames[i]; ++f)
                if (std::abs(samples[(first + f) * format.channels]) > level)
                    return chunkTimes[i] + double(f) / format.sampleRate;
            first += chunkFrames[i];
        }
        return std::nullopt;
    }
};

TEST(PulseAudioSource, TheMicrophoneKeepsItsOwnFormatAndArrivesInRealTime) {
    TestDesktop desktop({.windowManager = false, .pulseAudio = true});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    const struct {
        const char* name;
        const char* source;
    } cases[] = {{"the default input", ""}, {"by name", "mic"}, {"a source that is gone", "usb-1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recording rec;
        auto source = makePulseAudioSource();
        const double begin = hostTimeSeconds();
        const AudioFormat format =
            source->start({AudioCapture::Kind::input, c.source}, rec.handler());
        std::this_thread::sleep_for(1s);
        source->stop();
        const double end = hostTimeSeconds();
        EXPECT_EQ(format, (AudioFormat{44100, 1}));
        std::lock_guard lock(rec.mutex);
        ASSERT_FALSE(rec.chunkTimes.empty());
        EXPECT_EQ(rec.format.sampleRate, 44100);
        EXPECT_EQ(rec.format.channels, 1);
        const double seconds = double(rec.samples.size()) / 44100;
        // What the server still buffers when the stop comes is not waited for, and a machine busy
        // with other tests delays it.
        EXPECT_NEAR(seconds, end - begin, kSlack);
        EXPECT_NEAR(rec.chunkTimes.front(), begin, kSlack);
        // The tone is there: about 440 zero crossings a second... counted upwards.
        int rising = 0;
        for (std::size_t i = 1; i < rec.samples.size(); ++i)
            rising += rec.samples[i - 1] < 0 && rec.samples[i] >= 0;
        EXPECT_NEAR(rising / seconds, 440, 10);
    }
}

TEST(PulseAudioSource, SystemAudioIsStereo48kHzAndATonesOnsetIsStampedWhenItPlayed) {
    TestDesktop desktop({.windowManager = false, .pulseAudio = true});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    Recording rec;
    auto source = makePulseAudioSource();
    const AudioFormat format =
        source->start({AudioCapture::Kind::outputMonitor, {}}, rec.handler());
    EXPECT_EQ(format, (AudioFormat{48000, 2}));
    std::this_thread::sleep_for(500ms);
    const double before = hostTimeSeconds();
    ASSERT_EQ(desktop.run("pactl load-module module-sine sink=sysout frequency=1000 >/dev/null"),
              0);
    const double after = hostTimeSeconds();
    std::this_thread::sleep_for(500ms);
    source->stop();
    source->stop();
    const std::optional<double> onset = rec.onset(0.05f);
    ASSERT_TRUE(onset);
    EXPECT_GE(*onset, before - 0.02) << "the command took " << after - before << " s";
    EXPECT_LE(*onset, after + 0.02) << "the command took " << after - before << " s";
}

TEST(PulseAudioSource, NothingToRecordFromIsNoAudioSource) {
    {
        TestDesktop desktop({.windowManager = false, .pulseAudio = true, .microphone = false});
        if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
        auto source = makePulseAudioSource();
        EXPECT_THROW(source->start({AudioCapture::Kind::input, {}}, [](const AudioChunk&) {}),
                     NoAudioSource);
    }
    {
        // No server answers where PULSE_SERVER points.
        TestDesktop desktop({.windowManager = false});
        if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
        ::setenv("PULSE_SERVER", ("unix:" + (desktop.folder() / "none").string()).c_str(), 1);
        for (auto kind : {AudioCapture::Kind::input, AudioCapture::Kind::outputMonitor}) {
            auto source = makePulseAudioSource();
            EXPECT_THROW(source->start({kind, {}}, [](const AudioChunk&) {}), NoAudioSource);
        }
        ::unsetenv("PULSE_SERVER");
    }
}

}  // namespace
}  // namespace mirvo::platform
