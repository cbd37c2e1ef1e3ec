// The side audio recorders against a PulseAudio server of the test's own, and a whole take with
// both under Xvfb.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "capture/CaptureSession.h"
#include "capture/MicRecorder.h"
#include "capture/SystemAudioWriter.h"
#include "capture/X11CaptureDevices.h"
#include "capture/tests/InputFixtures.h"
#include "core/Error.h"
#include "core/FileIO.h"
#include "core/SessionBundle.h"
#include "core/TrackLog.h"
#include "platform/HostClock.h"
#include "platform/media/DecodedAudio.h"
#include "platform/pulse/PulseAudioSource.h"
#include "platform/tests/TestDesktop.h"

namespace mirvo::capture {
namespace {

// Seconds of wall-clock slack in lengths and start times (the onsets are checked to 20 ms).
constexpr double kSlack = 0.3;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using mirvo::testing::TestDesktop;

// A tone is "on" from the first sample this loud; the servers' silence is exact zeros.
constexpr float kOnsetLevel = 0.05f;
// How far a first sample's stamp may lie from when the sound was played.
constexpr double kTolerance = 0.02;
// The same for a stream just moved to another output, whose first stamps are less sure.
constexpr double kPlacement = 0.1;

std::optional<double> onsetSeconds(const platform::DecodedAudio& audio) {
    for (std::size_t f = 0; f < audio.frameCount(); ++f)
        if (std::abs(audio.samples[f * audio.channels]) > kOnsetLevel)
            return double(f) / audio.sampleRate;
    return std::nullopt;
}

// The first sample this loud from `fromSeconds` into the file on, in seconds into the file.
std::optional<double> onsetSeconds(const platform::DecodedAudio& audio, double fromSeconds) {
    const auto from = static_cast<std::size_t>(std::max(0.0, fromSeconds) * audio.sampleRate);
    for (std::size_t f = from; f < audio.frameCount(); ++f)
        if (std::abs(audio.samples[f * audio.channels]) > kOnsetLevel)
            return double(f) / audio.sampleRate;
    return std::nullopt;
}

// Upward zero crossings a second in the first channel, from `fromSeconds` on.
double frequency(const platform::DecodedAudio& audio, double fromSeconds = 0) {
    int rising = 0;
    const auto from = static_cast<std::size_t>(fromSeconds * audio.sampleRate);
    for (std::size_t f = from + 1; f < audio.frameCount(); ++f)
        rising +=
            audio.samples[(f - 1) * audio.channels] < 0 && audio.samples[f * audio.channels] >= 0;
    return rising / (double(audio.frameCount() - from) / audio.sampleRate);
}

// What a take wrote to standard error but its note of the master it chose: a machine too slow
// for ProRes LT at the take's rate (a loaded or sanitized build) says which one it took instead.
std::string warningsOf(const std::string& err) {
    std::string kept;
    std::size_t from = 0;
    while (from < err.size()) {
        std::size_t end = err.find('\n', from);
        end = end == std::string::npos ? err.size() : end + 1;
        if (err.compare(from, 8, "master: ") != 0) kept += err.substr(from, end - from);
        from = end;
    }
    return kept;
}

// Plays tones into the server's sinks and notes when: the sound starts between before and after.
struct ToneStart {
    double before = 0, after = 0;
};
ToneStart playTones(TestDesktop& desktop, const std::string& pactlCommands) {
    ToneStart t;
    t.before = platform::hostTimeSeconds();
    EXPECT_EQ(desktop.run(pactlCommands), 0) << pactlCommands;
    t.after = platform::hostTimeSeconds();
    return t;
}

struct Scratch {
    fs::path dir;
    Scratch() {
        char tmpl[] = "/tmp/mirvo-side-pulse.XXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    ~Scratch() { fs::remove_all(dir); }
};

TEST(SideAudioPulse, TheMicrophoneIsRecordedInItsOwnFormatForAsLongAsItRan) {
    TestDesktop desktop({.windowManager = false, .pulseAudio = true});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    Scratch scratch;
    const fs::path file = scratch.dir / "narration.wav";
    MicRecorder recorder(platform::makePulseAudioSource());
    const double begin = platform::hostTimeSeconds();
    recorder.start(file, std::nullopt);
    std::this_thread::sleep_for(2s);
    const std::optional<double> first = recorder.stop();
    const double end = platform::hostTimeSeconds();
    ASSERT_TRUE(first);
    EXPECT_NEAR(*first, begin, kSlack);
    const platform::DecodedAudio audio = platform::decodeAudioFile(file);
    EXPECT_EQ(audio.sampleRate, 44100);  // the test server's microphone: 44.1 kHz mono
    EXPECT_EQ(audio.channels, 1);
    // What the server still buffers when the stop comes is not waited for, and a machine busy
    // with other tests delays it.
    EXPECT_NEAR(double(audio.frameCount()) / audio.sampleRate, end - *first, kSlack);
    EXPECT_NEAR(frequency(audio), 440, 10);
}

TEST(SideAudioPulse, ServersWithoutAMicrophoneAreError30AndLeaveNoFile) {
    Scratch scratch;
    const fs::path file = scratch.dir / "narration.wav";
    const struct {
        const char* name;
        bool server;
    } cases[] = {{"only an output's monitor", true}, {"no audio server at all", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDesktop desktop({.windowManager = false, .pulseAudio = c.server, .microphone = false});
        if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
        if (!c.server)
            ::setenv("PULSE_SERVER", ("unix:" + (desktop.folder() / "none").string()).c_str(), 1);
        std::ofstream(file) << "an older take";
        MicRecorder recorder(platform::makePulseAudioSource());
        try {
            recorder.start(file, "mic");
            ADD_FAILURE() << "started";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), 30);
            EXPECT_STREQ(e.what(), "no microphone input");
        }
        EXPECT_FALSE(fs::exists(file));
        if (!c.server) ::unsetenv("PULSE_SERVER");
    }
}

TEST(SideAudioPulse, SystemAudioIsStampedWhenTheToneBegan) {
    TestDesktop desktop({.windowManager = false, .pulseAudio = true});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    Scratch scratch;
    const fs::path file = scratch.dir / "system.wav";
    SystemAudioWriter writer(file);
    writer.start(platform::makePulseAudioSource());
    std::this_thread::sleep_for(500ms);
    const ToneStart tone =
        playTones(desktop, "pactl load-module module-sine sink=sysout frequency=1000 >/dev/null");
    std::this_thread::sleep_for(1500ms);
    const std::optional<double> first = writer.stop();
    const double end = platform::hostTimeSeconds();
    ASSERT_TRUE(first);
    const platform::DecodedAudio audio = platform::decodeAudioFile(file);
    EXPECT_EQ(audio.sampleRate, 48000);
    EXPECT_EQ(audio.channels, 2);
    // What the server still buffers when the stop comes is not waited for, and a machine busy
    // with other tests delays it.
    EXPECT_NEAR(double(audio.frameCount()) / audio.sampleRate, end - *first, kSlack);
    const std::optional<double> onset = onsetSeconds(audio);
    ASSERT_TRUE(onset) << "the tone was never heard";
    EXPECT_GE(*first + *onset, tone.before - kTolerance);
    EXPECT_LE(*first + *onset, tone.after + kTolerance);
    EXPECT_NEAR(frequency(audio, *onset), 1000, 20);
}

// Notes the host time of the first picture the real stream delivers: the session's clock.
class FirstFrameWitness final : public platform::ScreenStream {
  public:
    explicit FirstFrameWitness(std::unique_ptr<platform::ScreenStream> inner)
        : m_inner(std::move(inner)) {}
    void start(const platform::ScreenStreamConfig& config, FrameHandler onFrame,
               StopHandler onStopped) override {
        m_inner->start(
            config,
            [this, onFrame = std::move(onFrame)](const platform::ScreenFrame& frame) {
                double none = 0;
                m_first.compare_exchange_strong(none, frame.hostTime);
                onFrame(frame);
            },
            std::move(onStopped));
    }
    void stop() override { m_inner->stop(); }
    std::atomic<double>& first() { return m_first; }

  private:
    std::unique_ptr<platform::ScreenStream> m_inner;
    std::atomic<double> m_first{0};
};

// A take of narration and system audio on the desktop's own devices, without the accessibility
// look-ups, whose first picture's host time the witness notes.
struct WitnessedTake {
    std::unique_ptr<CaptureSession> session;
    std::atomic<double>* firstFrame = nullptr;  // the session's stream holds it
};
WitnessedTake witnessedTake(const fs::path& bundle) {
    CaptureDevices devices = x11CaptureDevices();
    devices.accessibility.reset();
    auto witness = std::make_unique<FirstFrameWitness>(std::move(devices.screen));
    WitnessedTake take;
    take.firstFrame = &witness->first();
    devices.screen = std::move(witness);
    take.session = std::make_unique<CaptureSession>(bundle, std::move(devices));
    take.session->recordNarration = take.session->recordSystemAudio = true;
    return take;
}

TEST(SideAudioPulse, ATakeUnderXvfbKeepsNarrationAndSystemAudioOnTheFirstFramesClock) {
    TestDesktop desktop({.width = 640, .height = 480, .pulseAudio = true});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    // The microphone is silent until the test plays into it.
    ASSERT_EQ(desktop.run("pactl unload-module module-sine"), 0);
    Scratch scratch;
    const fs::path bundle = scratch.dir / "take.mirvo";
    const WitnessedTake take = witnessedTake(bundle);
    CaptureSession& session = *take.session;
    std::atomic<double>& firstFrame = *take.firstFrame;
    ::testing::internal::CaptureStderr();
    session.start();
    std::this_thread::sleep_for(600ms);
    const ToneStart tone =
        playTones(desktop,
                  "pactl load-module module-sine sink=sysout frequency=1000 >/dev/null && "
                  "pactl load-module module-sine sink=micsink frequency=440 >/dev/null");
    std::this_thread::sleep_for(1400ms);
    const double stopCalled = platform::hostTimeSeconds();
    session.stop();
    const double stopped = platform::hostTimeSeconds();
    EXPECT_EQ(warningsOf(::testing::internal::GetCapturedStderr()), "");
    ASSERT_GT(firstFrame.load(), 0);

    const SessionBundle loaded = SessionBundle::load(bundle);
    ASSERT_TRUE(loaded.meta.narrationOffset && loaded.meta.systemAudioOffset);
    const double toneFrom = tone.before - firstFrame, toneTo = tone.after - firstFrame;
    const struct {
        const char* file;
        double offset;
        int rate, channels;
    } tracks[] = {{"narration.wav", *loaded.meta.narrationOffset, 44100, 1},
                  {"system.wav", *loaded.meta.systemAudioOffset, 48000, 2}};
    for (const auto& t : tracks) {
        SCOPED_TRACE(t.file);
        const platform::DecodedAudio audio = platform::decodeAudioFile(bundle / t.file);
        EXPECT_EQ(audio.sampleRate, t.rate);
        EXPECT_EQ(audio.channels, t.channels);
        // Both run from about the first frame to the stop.
        EXPECT_NEAR(t.offset, 0, 0.3);
        const double trackEnd =
            firstFrame + t.offset + double(audio.frameCount()) / audio.sampleRate;
        EXPECT_GE(trackEnd, stopCalled - kSlack);
        EXPECT_LE(trackEnd, stopped + 0.05);
        const std::optional<double> onset = onsetSeconds(audio);
        ASSERT_TRUE(onset) << "the tone was never heard";
        EXPECT_GE(t.offset + *onset, toneFrom - kTolerance);
        EXPECT_LE(t.offset + *onset, toneTo + kTolerance);
    }
}

// The microphone unplugged and the default output changed mid-take: both are said, the narration
// keeps what it heard, and the system audio goes on from the new output, in its place on the
// session clock.
TEST(SideAudioPulse, ATakeSaysWhenTheMicrophoneGoesAndFollowsTheNewDefaultOutput) {
    TestDesktop desktop({.width = 640, .height = 480, .pulseAudio = true});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    ASSERT_GE(desktop.addOutput("phones", "Headphones"), 0);
    Scratch scratch;
    const fs::path bundle = scratch.dir / "take.mirvo";
    const WitnessedTake take = witnessedTake(bundle);
    CaptureSession& session = *take.session;
    std::atomic<double>& firstFrame = *take.firstFrame;
    std::mutex toldLock;
    std::vector<TrackChange> told;
    session.onTrackChanged = [&](const TrackChange& change) {
        std::lock_guard lock(toldLock);
        told.push_back(change);
    };
    const auto toldCount = [&] {
        std::lock_guard lock(toldLock);
        return told.size();
    };
    ::testing::internal::CaptureStderr();
    session.start();
    std::this_thread::sleep_for(500ms);
    const ToneStart unplugged = playTones(desktop, "pactl unload-module module-remap-source");
    ASSERT_TRUE(mirvo::testing::waitUntil([&] { return toldCount() == 1; }));
    const ToneStart switched = playTones(desktop, "pactl set-default-sink phones");
    ASSERT_TRUE(mirvo::testing::waitUntil([&] { return toldCount() == 2; }));
    std::this_thread::sleep_for(300ms);
    const ToneStart tone =
        playTones(desktop, "pactl load-module module-sine sink=phones frequency=1000 >/dev/null");
    std::this_thread::sleep_for(800ms);
    session.stop();
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("warning: microphone stopped: the input went away\n"),
              std::string::npos)
        << warnings;
    EXPECT_NE(warnings.find("warning: system audio switched to Headphones\n"), std::string::npos)
        << warnings;
    ASSERT_GT(firstFrame.load(), 0);

    const SessionBundle loaded = SessionBundle::load(bundle);
    const auto kept = json::decode<TrackLog>(readFile(loaded.trackLogURL()));
    ASSERT_EQ(kept.changes.size(), 2u);
    {
        std::lock_guard lock(toldLock);
        EXPECT_EQ(told, kept.changes);
    }
    const TrackChange& mic = kept.changes[0];
    EXPECT_EQ(mic.track, TrackChange::Track::microphone);
    EXPECT_EQ(mic.kind, TrackChange::Kind::stopped);
    EXPECT_GE(mic.t, unplugged.before - firstFrame);
    EXPECT_LE(mic.t, unplugged.after - firstFrame + kSlack);
    const TrackChange& output = kept.changes[1];
    EXPECT_EQ(output.track, TrackChange::Track::systemAudio);
    EXPECT_EQ(output.kind, TrackChange::Kind::switched);
    EXPECT_EQ(output.device, "Headphones");
    EXPECT_GE(output.t, switched.before - firstFrame);
    EXPECT_LE(output.t, switched.after - firstFrame + kSlack);

    // The narration holds what came before the microphone went.
    ASSERT_TRUE(loaded.meta.narrationOffset && loaded.meta.systemAudioOffset);
    const platform::DecodedAudio narration = platform::decodeAudioFile(loaded.narrationURL());
    EXPECT_NEAR(*loaded.meta.narrationOffset + double(narration.frameCount()) / 44100, mic.t,
                kSlack);
    // The tone played into the new output is in "system.wav" where it was played.
    const platform::DecodedAudio system = platform::decodeAudioFile(loaded.systemAudioURL());
    const double offset = *loaded.meta.systemAudioOffset;
    const std::optional<double> onset = onsetSeconds(system, output.t - offset);
    ASSERT_TRUE(onset) << "the tone was never heard";
    EXPECT_GE(offset + *onset, tone.before - firstFrame - kPlacement);
    EXPECT_LE(offset + *onset, tone.after - firstFrame + kPlacement);
    EXPECT_NEAR(offset + double(system.frameCount()) / 48000, loaded.meta.duration, kSlack);
}

TEST(SideAudioPulse, ATakeWithoutAMicrophoneWarnsOnceAndKeepsTheSystemAudio) {
    TestDesktop desktop({.width = 640, .height = 480, .pulseAudio = true, .microphone = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    Scratch scratch;
    const fs::path bundle = scratch.dir / "take.mirvo";
    CaptureDevices devices = x11CaptureDevices();
    devices.accessibility.reset();
    CaptureSession session(bundle, std::move(devices));
    session.recordNarration = session.recordSystemAudio = true;
    ::testing::internal::CaptureStderr();
    session.start();
    std::this_thread::sleep_for(500ms);
    session.stop();
    EXPECT_EQ(warningsOf(::testing::internal::GetCapturedStderr()),
              "warning: microphone unavailable: no microphone input\n");
    const SessionBundle loaded = SessionBundle::load(bundle);
    EXPECT_FALSE(loaded.meta.narrationOffset);
    EXPECT_FALSE(fs::exists(bundle / "narration.wav"));
    // The output played silence, which is still sound heard.
    EXPECT_TRUE(loaded.meta.systemAudioOffset);
    EXPECT_TRUE(fs::exists(bundle / "system.wav"));
}

}  // namespace
}  // namespace mirvo::capture
