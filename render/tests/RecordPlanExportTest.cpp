// The whole road on a private desktop: record a take with microphone and system audio under Xvfb
// and a PulseAudio server of the test's own, plan it with the automatic editor and export it, then
// check that the movie's picture and sound still meet where they met on the screen and in the air.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "capture/CaptureSession.h"
#include "capture/X11CaptureDevices.h"
#include "core/RemapCurve.h"
#include "core/SessionBundle.h"
#include "core/tests/TempDir.h"
#include "planner/EditPlanner.h"
#include "platform/HostClock.h"
#include "platform/media/DecodedAudio.h"
#include "platform/media/VideoDecoder.h"
#include "platform/tests/TestDesktop.h"
#include "platform/tests/TestWindow.h"
#include "render/MasterMovie.h"
#include "render/OfflineExporter.h"

namespace mirvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using mirvo::testing::TempDir;
using mirvo::testing::TestDesktop;
using mirvo::testing::TestWindow;

// One picture at the export's 60 frames a second, with a little room for the encoders' rounding.
constexpr double kSyncTolerance = 0.035;

// Mean brightness of a picture, from every fourth pixel of every fourth row.
double brightness(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    int n = 0;
    for (int y = 0; y < rgb.height(); y += 4) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); x += 4, ++n) sum += qGray(row[x]);
    }
    return n ? sum / n : 0;
}

// The time of the picture that brightens most over the one before it: the window turning white.
double flashTime(const fs::path& movie) {
    platform::VideoDecoder decoder(movie);
    std::optional<double> previous;
    double best = 0, when = -1;
    while (const std::optional<platform::DecodedFrame> frame = decoder.next()) {
        const double level = brightness(frame->image);
        if (previous && level - *previous > best) {
            best = level - *previous;
            when = frame->time;
        }
        previous = level;
    }
    EXPECT_GT(best, 20) << "no flash in " << movie;
    return when;
}

// The frequencies the test plays: the system's sound and the microphone's.
constexpr double kSystemTone = 1000, kMicrophoneTone = 440;

// When a tone of one frequency begins in the mix of a file's channels: the middle of the first
// 10 ms window (a Hann window, 1 ms apart) whose level at that frequency reaches half of its
// loudest. Half the loudest is where a window half covers the tone, so its middle is the onset;
// a relative level also keeps an encoder's faint pre-echo (AAC smears a sudden tone over part of
// a block) from counting as the start, and the other tone from counting as this one.
std::optional<double> toneOnset(const platform::DecodedAudio& audio, double frequency) {
    const auto window = static_cast<std::size_t>(audio.sampleRate * 0.010);
    const auto hop = static_cast<std::size_t>(audio.sampleRate * 0.001);
    std::vector<double> level;
    for (std::size_t f = 0; f + window <= audio.frameCount(); f += hop) {
        double re = 0, im = 0;
        for (std::size_t k = 0; k < window; ++k) {
            double mono = 0;
            for (int c = 0; c < audio.channels; ++c)
                mono += audio.samples[(f + k) * audio.channels + c];
            const double hann =
                0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(k) / double(window));
            const double phase =
                2 * std::numbers::pi * frequency * double(f + k) / audio.sampleRate;
            re += hann * mono * std::cos(phase);
            im += hann * mono * std::sin(phase);
        }
        level.push_back(std::hypot(re, im));
    }
    if (level.empty()) return std::nullopt;
    const double loudest = *std::max_element(level.begin(), level.end());
    if (loudest < 0.5) return std::nullopt;  // 0.5 is a faint tone's level over 10 ms already
    for (std::size_t i = 0; i < level.size(); ++i)
        if (level[i] >= loudest / 2)
            return (double(i * hop) + double(window) / 2) / audio.sampleRate;
    return std::nullopt;
}

// ffprobe's word on a file's streams (empty when ffprobe cannot run).
std::string probeStreams(const fs::path& file,
                         const QString& entries = "stream=codec_type,start_time") {
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-show_entries", entries, "-of", "compact",
                              QString::fromStdString(file.string())});
    if (!ffprobe.waitForFinished(20000) || ffprobe.exitCode() != 0) return {};
    return ffprobe.readAllStandardOutput().toStdString();
}

// The master a take writes: the one it chooses on this machine, or the lighter one a slower
// machine gets, which the plan and the export read the same way.
struct Master {
    const char* name;
    std::optional<capture::MasterFormat> forced;
    const char* codec;  // as ffprobe names it; null: either
};

void PrintTo(const Master& m, std::ostream* out) {
    *out << m.name;
}

class RecordPlanExport : public ::testing::TestWithParam<Master> {};

TEST_P(RecordPlanExport, PictureAndSoundStayTogetherFromTheScreenToTheMovie) {
    TestDesktop desktop({.width = 640, .height = 360, .pulseAudio = true});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    // The microphone stays silent until the flash.
    ASSERT_EQ(desktop.run("pactl unload-module module-sine"), 0);
    TestWindow window({.x = 60, .y = 40, .width = 520, .height = 280, .colour = 0x000000});
    std::this_thread::sleep_for(300ms);

    TempDir dir;
    const fs::path bundleURL = dir.path() / "take.mirvo";
    capture::CaptureDevices devices = capture::x11CaptureDevices();
    devices.accessibility.reset();
    if (const std::optional<capture::MasterFormat> forced = GetParam().forced)
        devices.masterSink = [format = *forced](const fs::path& file, int width, int height) {
            return capture::makeMasterMovieSink(file, width, height, format);
        };
    capture::CaptureSession session(bundleURL, std::move(devices));
    session.recordNarration = session.recordSystemAudio = true;
    session.start();
    // From when the take is under way: the start measures how fast the master's encoders run
    // here before it records, which on a loaded machine takes most of a second.
    const double started = platform::hostTimeSeconds();
    // Clicks on the window before and after the flash keep the pointer busy, so that the flash
    // falls in a stretch the edit plays at its own speed.
    const auto click = [&](int x, int y) {
        EXPECT_EQ(desktop.run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                              " click 1"),
                  0);
    };
    std::this_thread::sleep_for(400ms);
    click(200, 150);
    std::this_thread::sleep_for(500ms);
    click(300, 180);
    std::this_thread::sleep_for(400ms);
    const double flashed = platform::hostTimeSeconds();
    window.fill(0xffffff);
    const double toneBefore = platform::hostTimeSeconds();
    ASSERT_EQ(desktop.run("pactl load-module module-sine sink=sysout frequency=1000 >/dev/null && "
                          "pactl load-module module-sine sink=micsink frequency=440 >/dev/null"),
              0);
    const double toneAfter = platform::hostTimeSeconds();
    std::this_thread::sleep_for(400ms);
    click(350, 200);
    std::this_thread::sleep_for(500ms);
    click(250, 160);
    std::this_thread::sleep_for(600ms);
    const double stopCalled = platform::hostTimeSeconds();
    session.stop();

    const SessionBundle bundle = SessionBundle::load(bundleURL);
    ASSERT_TRUE(bundle.meta.narrationOffset && bundle.meta.systemAudioOffset);
    if (const char* codec = GetParam().codec) {
        const std::string probed = probeStreams(bundle.screenMovieURL(), "stream=codec_name");
        if (!probed.empty()) EXPECT_EQ(probed, std::string("stream|codec_name=") + codec + "\n");
    }
    // The screen stood still after the flash, and the take still lasts until the stop (a take
    // that lost its end would stop at the flash, 2 s earlier; a busy machine only delays the
    // first picture a little).
    EXPECT_GT(bundle.meta.duration, stopCalled - started - 0.75);

    // Where the recording itself puts the flash and the tone, in source seconds.
    const double flashSource = flashTime(bundle.screenMovieURL());
    const std::optional<double> micOnset =
        toneOnset(platform::decodeAudioFile(bundle.narrationURL()), kMicrophoneTone);
    const std::optional<double> systemOnset =
        toneOnset(platform::decodeAudioFile(bundle.systemAudioURL()), kSystemTone);
    ASSERT_TRUE(micOnset && systemOnset) << "a tone was never heard";
    const double micSource = *bundle.meta.narrationOffset + *micOnset;
    const double systemSource = *bundle.meta.systemAudioOffset + *systemOnset;
    std::printf(
        "recorded: flash at %.3f s, system tone at %.3f s (played %.3f s after the flash, "
        "within %.3f s), microphone tone at %.3f s\n",
        flashSource, systemSource, (toneBefore + toneAfter) / 2 - flashed,
        (toneAfter - toneBefore) / 2, micSource);

    EditPlanner::Inputs in;
    in.events = bundle.events;
    in.meta = MasterMovie::meta(bundle);
    in.output = {640, 360, 60};
    // The effect sounds would land on the clicks and blur where the tone begins.
    in.config.clickSFX = in.config.whooshSFX = false;
    in.narration = NarrationPlan{"narration.wav", *bundle.meta.narrationOffset, 0};
    in.systemAudio = NarrationPlan{"system.wav", *bundle.meta.systemAudioOffset, 0};
    const EditPlan plan = EditPlanner::plan(in);
    const RemapCurve curve(plan.timeRemap, kPlanRampDuration);
    for (const double t : {flashSource, systemSource, micSource}) {
        const auto segment = std::find_if(
            plan.timeRemap.begin(), plan.timeRemap.end(),
            [t](const SpeedSegment& s) { return s.sourceStart <= t && t < s.sourceEnd; });
        ASSERT_NE(segment, plan.timeRemap.end()) << t << " s was cut";
        ASSERT_NEAR(segment->speed, 1, 0.01) << t << " s plays at another speed";
    }

    const fs::path movie = dir.path() / "Take.mp4";
    OfflineExporter(bundle, plan).exportTo(movie);

    const std::string streams = probeStreams(movie);
    if (streams.empty()) GTEST_SKIP() << "ffprobe is not available";
    // Picture and sound, both from the movie's start: a player lines them up by these times.
    EXPECT_EQ(streams,
              "stream|codec_type=video|start_time=0.000000\n"
              "stream|codec_type=audio|start_time=0.000000\n");

    const double flashOut = flashTime(movie);
    const platform::DecodedAudio sound = platform::decodeAudioFile(movie);
    const std::optional<double> systemOut = toneOnset(sound, kSystemTone);
    const std::optional<double> micOut = toneOnset(sound, kMicrophoneTone);
    ASSERT_TRUE(systemOut && micOut) << "a tone is missing from the movie";
    const auto output = [&](double source) { return plan.leadIn() + curve.outputTime(source); };
    std::printf(
        "exported: flash at %.3f s (edit says %.3f), system tone at %.3f s (%.3f), "
        "microphone tone at %.3f s (%.3f); system sound %+.1f ms against the picture, "
        "%+.1f ms in the recording\n",
        flashOut, output(flashSource), *systemOut, output(systemSource), *micOut, output(micSource),
        (*systemOut - flashOut) * 1000, (systemSource - flashSource) * 1000);
    EXPECT_NEAR(flashOut, output(flashSource), kSyncTolerance);
    EXPECT_NEAR(*systemOut, output(systemSource), kSyncTolerance);
    EXPECT_NEAR(*micOut, output(micSource), kSyncTolerance);
    EXPECT_NEAR(*systemOut - flashOut, systemSource - flashSource, kSyncTolerance);
    // Played together on the desktop, heard together in the movie.
    EXPECT_NEAR(*systemOut - flashOut, (toneBefore + toneAfter) / 2 - flashed,
                kSyncTolerance + (toneAfter - toneBefore) / 2);
}

INSTANTIATE_TEST_SUITE_P(Masters, RecordPlanExport,
                         ::testing::Values(Master{"Chosen", std::nullopt, nullptr},
                                           Master{"Lighter",
                                                  capture::MasterFormat{
                                                      capture::MasterFormat::Codec::h264, 60},
                                                  "h264"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirvo
