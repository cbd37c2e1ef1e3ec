#include "platform/pulse/PulseAudioSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestDesktop.h"
#include "core/tests/WaitUntil.h"
#include "platform/HostClock.h"

namespace mirvo::platform {
namespace {

// Seconds of wall-clock slack in lengths and start times (the onsets are checked to 20 ms).
constexpr double kSlack = 0.3;
// How far a sample laid end to end after a lost stretch may lie from where its chunk's stamp puts
// it: the stamps' own jitter.
constexpr double kPlacement = 0.05;
// How far before the stop the samples of a stream that took over from a lost output may end.
constexpr double kLateEnd = 0.5;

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
    // Where the first sample louder than `level` lies after `from` (host seconds) when the
    // samples are laid end to end from the first chunk's stamp, as a track file lays them; absent
    // when none is.
    std::optional<double> placedOnset(float level, double from = 0) {
        std::lock_guard lock(mutex);
        if (chunkTimes.empty()) return std::nullopt;
        const std::size_t frames = samples.size() / format.channels;
        for (std::size_t f = 0; f < frames; ++f) {
            const double at = chunkTimes.front() + double(f) / format.sampleRate;
            if (at >= from && std::abs(samples[f * format.channels]) > level) return at;
        }
        return std::nullopt;
    }
    double placedEnd() {
        std::lock_guard lock(mutex);
        if (chunkTimes.empty()) return 0;
        return chunkTimes.front() + double(samples.size() / format.channels) / format.sampleRate;
    }
    std::size_t chunkCount() {
        std::lock_guard lock(mutex);
        return chunkTimes.size();
    }
    double lastChunkTime() {
        std::lock_guard lock(mutex);
        return chunkTimes.empty() ? 0 : chunkTimes.back();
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

// Keeps every change a source tells of.
struct Changes {
    std::mutex mutex;
    std::vector<AudioStreamChange> seen;

    AudioSource::ChangeHandler handler() {
        return [this](const AudioStreamChange& c) {
            std::lock_guard lock(mutex);
            seen.push_back(c);
        };
    }
    std::vector<AudioStreamChange> all() {
        std::lock_guard lock(mutex);
        return seen;
    }
};

// Runs a shell command in the desktop's environment; its start and end on the host clock.
struct Timed {
    double before = 0, after = 0;
};
Timed timedRun(TestDesktop& desktop, const std::string& command) {
    Timed t;
    t.before = hostTimeSeconds();
    EXPECT_EQ(desktop.run(command), 0) << command;
    t.after = hostTimeSeconds();
    return t;
}

TEST(PulseAudioSource, AStreamThatLosesItsDeviceOrItsServerSaysSoOnceAndEnds) {
    const struct {
        const char* name;
        AudioCapture::Kind kind;
        const char* action;
        const char* why;  // the beginning of the change's detail
    } cases[] = {
        {"the microphone's source is removed", AudioCapture::Kind::input,
         "pactl unload-module module-remap-source", "the input went away"},
        {"the server quits under the microphone", AudioCapture::Kind::input, "pactl exit",
         "lost the audio server"},
        {"the server quits under the system audio", AudioCapture::Kind::outputMonitor, "pactl exit",
         "lost the audio server"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDesktop desktop({.windowManager = false, .pulseAudio = true});
        if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
        Recording rec;
        Changes changes;
        auto source = makePulseAudioSource();
        source->start({c.kind, {}}, rec.handler(), changes.handler());
        ASSERT_TRUE(mirvo::testing::waitUntil([&] { return rec.chunkCount() > 0; }));
        const Timed action = timedRun(desktop, c.action);
        ASSERT_TRUE(mirvo::testing::waitUntil([&] { return !changes.all().empty(); }))
            << "nothing was told";
        const std::size_t chunks = rec.chunkCount();
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(rec.chunkCount(), chunks) << "chunks came after the end";
        source->stop();
        const std::vector<AudioStreamChange> seen = changes.all();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].kind, AudioStreamChange::Kind::ended);
        EXPECT_EQ(seen[0].detail.rfind(c.why, 0), 0u) << seen[0].detail;
        EXPECT_GE(seen[0].hostTime, action.before);
        EXPECT_LE(seen[0].hostTime, action.after + kSlack);
    }
}

// The system audio records whatever the default output plays, also after it changes, and a
// stretch the stream lost is silence: what is heard lands where it was played.
TEST(PulseAudioSource, SystemAudioFollowsTheDefaultOutputAndKeepsItsPlaceAcrossGaps) {
    const struct {
        const char* name;
        bool phonesFirst;    // "Headphones" is the default output as the recording starts
        const char* action;  // "{phones}" stands for the index of the Headphones' module
        const char* output;  // the description of the output switched to; none: no switch
        const char* sink;    // where a tone plays afterwards
    } cases[] = {
        {"another output becomes the default", false, "pactl set-default-sink phones", "Headphones",
         "phones"},
        // The server picks the new default itself: the only other output.
        {"the output recorded goes away", true, "pactl unload-module {phones}", "SystemOut",
         "sysout"},
        {"the output is suspended for a while", false,
         "pactl suspend-sink sysout 1 && sleep 0.6 && pactl suspend-sink sysout 0", nullptr,
         "sysout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDesktop desktop({.windowManager = false, .pulseAudio = true, .microphone = false});
        if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
        const int phones = desktop.addOutput("phones", "Headphones");
        ASSERT_GE(phones, 0);
        if (c.phonesFirst) {
            ASSERT_EQ(desktop.run("pactl set-default-sink phones"), 0);
        }
        Recording rec;
        Changes changes;
        auto source = makePulseAudioSource();
        const double begin = hostTimeSeconds();
        source->start({AudioCapture::Kind::outputMonitor, {}}, rec.handler(), changes.handler());
        std::this_thread::sleep_for(400ms);
        std::string command = c.action;
        if (const auto at = command.find("{phones}"); at != std::string::npos)
            command.replace(at, 8, std::to_string(phones));
        const Timed action = timedRun(desktop, command);
        // The tone plays once the recording goes on from where the action left it: after the
        // switch, and after sound comes again (a null sink's monitor may take its time to deliver
        // to a new reader); what was lost meanwhile is silence.
        double resumed = action.after;
        if (c.output) {
            ASSERT_TRUE(mirvo::testing::waitUntil([&] { return !changes.all().empty(); }))
                << "no switch was told";
            resumed = std::max(resumed, changes.all().front().hostTime);
        }
        ASSERT_TRUE(mirvo::testing::waitUntil([&] { return rec.lastChunkTime() > resumed + 0.1; }))
            << "the recording did not go on";
        const Timed tone = timedRun(desktop, std::string("pactl load-module module-sine sink=") +
                                                 c.sink + " frequency=1000 >/dev/null");
        std::this_thread::sleep_for(600ms);
        // The samples reach at least to when the stop was asked for, and at most to when it
        // returned: a loaded machine can take a while to take the stream down.
        const double stopping = hostTimeSeconds();
        source->stop();
        const double end = hostTimeSeconds();

        const std::vector<AudioStreamChange> seen = changes.all();
        if (c.output) {
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].kind, AudioStreamChange::Kind::switched);
            EXPECT_EQ(seen[0].detail, c.output);
            EXPECT_GE(seen[0].hostTime, action.before);
            EXPECT_LE(seen[0].hostTime, action.after + kSlack);
        } else {
            EXPECT_TRUE(seen.empty());
        }
        // Laid end to end, the samples cover the whole time, the lost stretches included.
        {
            std::lock_guard lock(rec.mutex);
            ASSERT_FALSE(rec.chunkTimes.empty());
            EXPECT_NEAR(rec.chunkTimes.front(), begin, kSlack);
        }
        // A stream that took over from an output that went away delivers about 0.3 s behind
        // (0.29 to 0.31 s here, loaded or not), and what the server still holds at the stop is
        // not delivered.
        EXPECT_GE(rec.placedEnd(), stopping - (c.phonesFirst ? kLateEnd : kSlack));
        EXPECT_LE(rec.placedEnd(), end + kSlack);
        // The tone lands in the samples where its stamp says, and the stamp where it was played;
        // the stamps of a stream just connected to an output that another reader was moved to
        // are less sure than a settled stream's.
        const std::optional<double> placed = rec.placedOnset(0.05f, action.after);
        const std::optional<double> stamped = rec.onset(0.05f);
        ASSERT_TRUE(placed && stamped) << "the tone was never heard";
        EXPECT_NEAR(*placed, *stamped, kPlacement);
        EXPECT_GE(*stamped, tone.before - kSlack);
        EXPECT_LE(*stamped, tone.after + kSlack);
    }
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
