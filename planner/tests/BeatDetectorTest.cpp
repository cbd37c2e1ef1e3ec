#include "planner/BeatDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "core/tests/TempDir.h"
#include "planner/tests/ClickTrack.h"
#include "platform/media/MediaError.h"
#include "platform/tests/WavWriter.h"

namespace {

namespace BeatDetector = mirvo::BeatDetector;
namespace fixtures = mirvo::testing;
using fixtures::Drum;
using fixtures::TempDir;
using mirvo::BeatGrid;

double frameRate(double sampleRate) {
    return sampleRate / 512;
}

// The tempo whose beats are exactly `lag` analysis frames apart.
double onFrameGrid(double sampleRate, int lag) {
    return 60 * frameRate(sampleRate) / lag;
}

// How far the found first beat lies from `firstBeat`, the other way round the period included.
double phaseError(const BeatGrid& grid, double firstBeat) {
    return std::remainder(grid.phase - firstBeat, grid.period);
}

void expectFallback(const BeatGrid& grid, double duration) {
    EXPECT_EQ(grid, (BeatGrid{120, 0.5, 0, duration}));
}

constexpr double kTrackSeconds = 15;

TEST(BeatDetector, ClickTracksGiveTheirTempoAndFirstBeat) {
    struct Case {
        double sampleRate, bpm, firstBeat;
    };
    const Case cases[] = {
        {44100, 90, 0.137},
        {44100, 120, 0.31},
        {44100, 128, 0.05},
        {48000, 90, 0.31},
        {48000, 120, 0.0},
        {48000, 128, 0.137},
        // Tempos on the frame grid, which the period can match exactly.
        {44100, onFrameGrid(44100, 57), 0.31},
        {44100, onFrameGrid(44100, 43), 0.137},
        {44100, onFrameGrid(44100, 40), 0.05},
        {48000, onFrameGrid(48000, 62), 0.0},
        {48000, onFrameGrid(48000, 47), 0.31},
        {48000, onFrameGrid(48000, 44), 0.137},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sampleRate << " Hz, " << c.bpm << " bpm");
        const auto samples =
            fixtures::clickTrack(c.sampleRate, c.bpm, kTrackSeconds, {{Drum::thump, c.firstBeat}});
        const BeatGrid grid = BeatDetector::analyze(samples, c.sampleRate);
        const double period = 60 / c.bpm;
        EXPECT_NEAR(grid.bpm, c.bpm, 0.01 * c.bpm);
        EXPECT_DOUBLE_EQ(grid.period, 60 / grid.bpm);
        EXPECT_DOUBLE_EQ(grid.duration, static_cast<double>(samples.size()) / c.sampleRate);
        // The period is found to a hundredth of a frame: what remains slips a little at every
        // beat, and the phase that lines up best with some stretch of the track may be off by as
        // much as the slip over all of it. Past that the first beat is found to within a frame.
        const double slip = std::abs(grid.period - period) * kTrackSeconds / period;
        EXPECT_LE(std::abs(phaseError(grid, c.firstBeat)), slip + 1 / frameRate(c.sampleRate))
            << "phase " << grid.phase;
    }
}

// Three minutes at tempos between the lags of the frame grid: a period off by a fraction of a
// frame slips a little at every beat and ends up between the clicks.
TEST(BeatDetector, LongClickTracksStayOnTheBeatToTheEnd) {
    constexpr double kSeconds = 180;
    constexpr double kTolerance = 0.020;
    struct Case {
        double sampleRate, bpm, firstBeat;
    };
    const Case cases[] = {
        {44100, 90, 0.137}, {44100, 120, 0.31}, {44100, 125, 0.05}, {44100, 140, 0.2},
        {48000, 90, 0.05},  {48000, 120, 0.0},  {48000, 125, 0.31}, {48000, 140, 0.137},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sampleRate << " Hz, " << c.bpm << " bpm");
        const auto samples =
            fixtures::clickTrack(c.sampleRate, c.bpm, kSeconds, {{Drum::thump, c.firstBeat}});
        const BeatGrid grid = BeatDetector::analyze(samples, c.sampleRate);
        const double period = 60 / c.bpm;
        EXPECT_NEAR(grid.bpm, c.bpm, 0.01 * c.bpm);
        const std::vector<double> beats = grid.beats();
        // Every click from the first on has its beat, none is skipped at the start.
        EXPECT_NEAR(static_cast<double>(beats.size()), (kSeconds - c.firstBeat) / period, 1);
        double worst = 0, worstAt = 0;
        for (double beat : beats) {
            const double off = std::abs(std::remainder(beat - c.firstBeat, period));
            if (off > worst) {
                worst = off;
                worstAt = beat;
            }
        }
        EXPECT_LE(worst, kTolerance)
            << "beat at " << worstAt << " s; phase " << grid.phase << ", period " << grid.period;
    }
}

TEST(BeatDetector, CompressedFilesKeepTheGrid) {
    if (!std::filesystem::exists("/usr/bin/ffmpeg"))
        GTEST_SKIP() << "/usr/bin/ffmpeg is missing (scripts/setup installs it): no encoder to "
                        "make the compressed files";
    constexpr double kRate = 44100;
    const double bpm = onFrameGrid(kRate, 43);
    const auto samples = fixtures::clickTrack(kRate, bpm, 12, {{Drum::thump, 0.2}});
    TempDir dir;
    const auto wav = dir.path() / "music.wav";
    fixtures::writeWav16(wav, samples, 1, static_cast<int>(kRate));
    const BeatGrid reference = BeatDetector::analyze(wav);

    struct Case {
        const char* file;
        const char* codec;
    };
    const Case cases[] = {{"music.m4a", "-c:a aac -b:a 128k"},
                          {"music.mp3", "-c:a libmp3lame -b:a 160k"},
                          {"music.ogg", "-c:a libvorbis -q:a 4"},
                          {"music.flac", "-c:a flac"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto file = dir.path() / c.file;
        const std::string command =
            "/usr/bin/ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + wav.string() + "' " +
            c.codec + " '" + file.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const BeatGrid grid = BeatDetector::analyze(file);
        EXPECT_DOUBLE_EQ(grid.bpm, reference.bpm);
        EXPECT_LE(std::abs(phaseError(grid, reference.phase)), 1 / frameRate(kRate))
            << grid.phase << " against " << reference.phase;
        EXPECT_NEAR(grid.duration, reference.duration, 0.05);
    }
}

TEST(BeatDetector, TooLittleAudioGivesTheFallbackGrid) {
    struct Case {
        double sampleRate;
        std::size_t samples;
        double bpm;  // 120: the fallback grid; otherwise the tempo of the only lag that fits
    };
    const Case cases[] = {
        // At 8 kHz lags from 5 frames fit the 16 frames of 9,727 samples: only their count
        // refuses them. At 26 kHz the one lag of 16 frames fits the 17 frames of 9,728 samples.
        {8000, 9727, 120},   {26000, 9728, onFrameGrid(26000, 16)},
        {44100, 15359, 120}, {44100, 15360, onFrameGrid(44100, 27)},
        {48000, 16895, 120}, {48000, 16896, onFrameGrid(48000, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sampleRate << " Hz, " << c.samples << " samples");
        auto samples = fixtures::clickTrack(c.sampleRate, 180, 1, {{Drum::thump, 0.01}});
        samples.resize(c.samples);
        const BeatGrid grid = BeatDetector::analyze(samples, c.sampleRate);
        const double duration = static_cast<double>(c.samples) / c.sampleRate;
        if (c.bpm == 120) {
            expectFallback(grid, duration);
        } else {
            EXPECT_DOUBLE_EQ(grid.bpm, c.bpm);
            EXPECT_DOUBLE_EQ(grid.duration, duration);
        }
    }
}

TEST(BeatDetector, SilenceAndUnusableRatesGiveTheFallbackGrid) {
    expectFallback(BeatDetector::analyze(std::vector<float>(88200, 0.0f), 44100), 2.0);
    expectFallback(BeatDetector::analyze({}, 44100), 0.0);
    const auto samples = fixtures::clickTrack(44100, 120, 2, {{Drum::thump, 0}});
    for (double rate : {0.0, -44100.0, std::nan("")}) {
        const BeatGrid grid = BeatDetector::analyze(samples, rate);
        EXPECT_EQ(grid.bpm, 120) << rate;
        EXPECT_EQ(grid.phase, 0) << rate;
    }
}

TEST(BeatDetector, TempoLagsSpan185To60BeatsPerMinute) {
    struct Case {
        double sampleRate;
        std::int64_t frames, first, last;
    };
    const Case cases[] = {
        {44100, 100000, 27, 86},
        {48000, 100000, 30, 93},
        {44100, 28, 27, 27},
        {44100, 27, 27, 26},  // empty: no lag fits
    };
    for (const Case& c : cases) {
        const BeatDetector::LagRange lags = BeatDetector::tempoLags(c.sampleRate, c.frames);
        EXPECT_EQ(lags.first, c.first) << c.sampleRate << " Hz, " << c.frames << " frames";
        EXPECT_EQ(lags.last, c.last) << c.sampleRate << " Hz, " << c.frames << " frames";
    }
    const BeatDetector::LagRange none = BeatDetector::tempoLags(0, 100000);
    EXPECT_LT(none.last, none.first);
}

// Kicks on the beat and louder hats on the off-beat: each band marks its own grid as well as the
// other, so the phase tells which band placed the beats.
TEST(BeatDetector, BassPlacesTheBeatsWhenTheOtherBandsFitNoBetter) {
    constexpr double kRate = 44100;
    const double bpm = onFrameGrid(kRate, 43);
    const double kick = 0.1, hat = kick + 30 / bpm;
    auto samples =
        fixtures::clickTrack(kRate, bpm, kTrackSeconds, {{Drum::kick, kick}, {Drum::hat, hat}}, 0);
    EXPECT_LE(std::abs(phaseError(BeatDetector::analyze(samples, kRate), kick)),
              1 / frameRate(kRate));
    // The same mix far below the floor of the low flux: the onset envelope (which does not
    // depend on level) takes over.
    for (float& x : samples) x *= 1e-8f;
    EXPECT_LE(std::abs(phaseError(BeatDetector::analyze(samples, kRate), hat)),
              1 / frameRate(kRate));
}

// The drums strike the beat and a louder bass note sounds between the beats: the bass band holds
// more of the off-beat than of the beat, and the grid must stay with the drums.
TEST(BeatDetector, ABassLineBetweenTheBeatsLeavesTheGridOnTheBeat) {
    struct Case {
        double sampleRate, bpm, firstBeat;
    };
    for (const Case& c : {Case{44100, 120, 0.1}, Case{48000, 97, 0.31}}) {
        SCOPED_TRACE(::testing::Message() << c.sampleRate << " Hz, " << c.bpm << " bpm");
        const double offBeat = c.firstBeat + 30 / c.bpm;
        const auto samples = fixtures::clickTrack(
            c.sampleRate, c.bpm, 30, {{Drum::thump, c.firstBeat}, {Drum::bass, offBeat, 2}});
        const BeatGrid grid = BeatDetector::analyze(samples, c.sampleRate);
        EXPECT_NEAR(grid.bpm, c.bpm, 0.01 * c.bpm);
        EXPECT_LE(std::abs(phaseError(grid, c.firstBeat)), 1 / frameRate(c.sampleRate))
            << grid.phase;
    }
}

// A held tone a cos(2 pi 5 n / N), centred on bin 5 (215 Hz at 44.1 kHz), adds low flux once, at
// the first frame: 2|X| of bin 5 (a N/2 sqrt(2/3)) and of bins 4 and 6 (half that each, spread
// by the window) makes 2 a N sqrt(2/3), all below 260 Hz. Just above the 0.001 floor
// that spike puts the first beat at 0; just below, quiet hats take the phase. A louder tone on
// bin 8 reaches bin 7 but not bin 6 and must not count. This pins the magnitude scale the floor
// was set in, and the top of the low band (bin 6).
TEST(BeatDetector, LowFluxFloorIsInFullScaleMagnitudes) {
    constexpr double kRate = 44100;
    constexpr int kN = 1024;
    const double floorAmplitude = 0.001 / (2 * kN * std::sqrt(2.0 / 3.0));
    const double bpm = onFrameGrid(kRate, 43);
    const double hat = 0.3;
    struct Case {
        double share;  // of the amplitude whose spike is exactly the floor
        double phase;
        double frames;  // of tolerance: every first beat in frames 0 and 1 sees the spike
    };
    for (const Case& c : {Case{1.1, 0.0, 2}, Case{0.9, hat, 1}}) {
        SCOPED_TRACE(c.share);
        auto samples = fixtures::clickTrack(kRate, bpm, kTrackSeconds, {{Drum::hat, hat, 1e-8}}, 0);
        const double a = c.share * floorAmplitude;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double x = 2 * std::numbers::pi * static_cast<double>(i % kN) / kN;
            samples[i] +=
                static_cast<float>(a * std::cos(5 * x) + 10 * floorAmplitude * std::cos(8 * x));
        }
        const BeatGrid grid = BeatDetector::analyze(samples, kRate);
        EXPECT_NEAR(grid.bpm, bpm, 1e-9);
        EXPECT_LE(std::abs(phaseError(grid, c.phase)), c.frames / frameRate(kRate)) << grid.phase;
    }
}

TEST(BeatDetector, LoadMonoAveragesTheChannels) {
    TempDir dir;
    struct Case {
        int channels, sampleRate;
    };
    for (const Case& c : {Case{1, 22050}, Case{2, 48000}}) {
        SCOPED_TRACE(c.channels);
        std::vector<float> interleaved;
        constexpr int kFrames = 4000;
        for (int f = 0; f < kFrames; ++f)
            for (int ch = 0; ch < c.channels; ++ch)
                interleaved.push_back(
                    static_cast<float>(0.8 * std::sin(0.003 * f * (ch + 1) + ch)));
        const auto file = dir.path() / ("in" + std::to_string(c.channels) + ".wav");
        fixtures::writeWav16(file, interleaved, c.channels, c.sampleRate);

        const BeatDetector::MonoAudio mono = BeatDetector::loadMono(file);
        EXPECT_EQ(mono.sampleRate, c.sampleRate);
        ASSERT_EQ(mono.samples.size(), static_cast<std::size_t>(kFrames));
        for (std::size_t f = 0; f < mono.samples.size(); ++f) {
            float expected = 0;
            for (int ch = 0; ch < c.channels; ++ch)
                expected += fixtures::pcm16RoundTrip(interleaved[f * c.channels + ch]) /
                            static_cast<float>(c.channels);
            ASSERT_FLOAT_EQ(mono.samples[f], expected) << f;
        }
    }
}

TEST(BeatDetector, UnreadableFilesFailWithTheirOwnError) {
    TempDir dir;
    const auto text = dir.path() / "music.m4a";
    std::ofstream(text) << "not music";
    for (const auto& file : {dir.path() / "missing.m4a", text}) {
        try {
            BeatDetector::analyze(file);
            ADD_FAILURE() << file << " was analysed";
        } catch (const mirvo::platform::MediaError& e) {
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
    }
}

}  // namespace
