#include "platform/media/DecodedAudio.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/tests/TempDir.h"
#include "platform/media/AacWriter.h"
#include "platform/media/MediaError.h"
#include "platform/tests/MediaTools.h"
#include "platform/tests/WavWriter.h"

namespace {

using namespace mirvo::platform;
using mirvo::testing::TempDir;

// A different, recognisable value for every frame and channel.
std::vector<float> pattern(int frames, int channels) {
    std::vector<float> v(static_cast<std::size_t>(frames * channels));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            v[static_cast<std::size_t>(f * channels + c)] =
                static_cast<float>(0.9 * std::sin(0.01 * f * (c + 1) + c));
    return v;
}

TEST(DecodedAudio, WavDecodesToItsSamplesRateAndChannels) {
    struct Case {
        int channels, sampleRate, frames;
    };
    const Case cases[] = {{1, 8000, 1}, {1, 22050, 5000}, {2, 44100, 12345}, {6, 48000, 3000}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        const auto file = dir.path() / ("a" + std::to_string(c.channels) + ".wav");
        const std::vector<float> written = pattern(c.frames, c.channels);
        mirvo::testing::writeWav16(file, written, c.channels, c.sampleRate);

        const DecodedAudio audio = decodeAudioFile(file);
        EXPECT_EQ(audio.channels, c.channels);
        EXPECT_EQ(audio.sampleRate, c.sampleRate);
        ASSERT_EQ(audio.frameCount(), static_cast<std::size_t>(c.frames));
        for (std::size_t i = 0; i < written.size(); ++i)
            ASSERT_EQ(audio.samples[i], mirvo::testing::pcm16RoundTrip(written[i])) << i;
    }
}

// The mono decode mixes each sample format its own way: 16-bit WAV through the converter,
// interleaved float straight from the decoder's buffer, planar float (AAC) from its planes.
TEST(DecodedAudio, MonoIsTheMeanOfTheChannels) {
    struct Case {
        const char* file;
        int channels;
        const char* codec;  // ffmpeg's encoder options from the WAV; none for the WAV itself
    };
    const Case cases[] = {
        {"one.wav", 1, nullptr},
        {"two.wav", 2, nullptr},
        {"six.wav", 6, nullptr},
        {"float.wav", 2, "-c:a pcm_f32le"},
        {"aac.m4a", 2, "-c:a aac -b:a 128k"},
        {"flac.flac", 6, "-c:a flac"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto wav = dir.path() / ("source" + std::to_string(c.channels) + ".wav");
        mirvo::testing::writeWav16(wav, pattern(48000, c.channels), c.channels, 48000);
        auto file = wav;
        if (c.codec) {
            if (!mirvo::testing::haveMediaTools())
                GTEST_SKIP() << "ffmpeg is missing (scripts/setup installs it): no encoder";
            file = dir.path() / c.file;
            const std::string command = "ffmpeg -v error -y -i " +
                                        mirvo::testing::shellQuoted(wav.string()) + " " + c.codec +
                                        " " + mirvo::testing::shellQuoted(file.string()) + " 2>&1";
            ASSERT_TRUE(mirvo::testing::runCommand(command)) << command;
        }
        const DecodedAudio all = decodeAudioFile(file);
        const DecodedAudio mono = decodeAudioFileMono(file);
        EXPECT_EQ(mono.channels, 1);
        EXPECT_EQ(mono.sampleRate, all.sampleRate);
        ASSERT_EQ(mono.frameCount(), all.frameCount());
        ASSERT_GE(mono.frameCount(), 48000u);
        // Reserved once from the announced second, not grown by doubling (to 65,536 here).
        EXPECT_LT(mono.samples.capacity(), 60000u);
        for (std::size_t f = 0; f < mono.frameCount(); ++f) {
            float mean = 0;
            for (int ch = 0; ch < all.channels; ++ch)
                mean += all.samples[f * static_cast<std::size_t>(all.channels) +
                                    static_cast<std::size_t>(ch)] /
                        static_cast<float>(all.channels);
            ASSERT_NEAR(mono.samples[f], mean, 1e-6f) << f;
        }
    }
}

TEST(DecodedAudio, RefusesMoreFramesThanAllowed) {
    TempDir dir;
    const auto file = dir.path() / "a.wav";
    mirvo::testing::writeWav16(file, pattern(1000, 2), 2, 44100);
    EXPECT_EQ(decodeAudioFile(file, 1000).frameCount(), 1000u);
    EXPECT_THROW(decodeAudioFile(file, 999), std::length_error);
    EXPECT_EQ(decodeAudioFileMono(file, 1000).frameCount(), 1000u);
    EXPECT_THROW(decodeAudioFileMono(file, 999), std::length_error);
}

TEST(DecodedAudio, PlayableAudioIsSoundReadFromTheFileAlone) {
    TempDir dir;
    const auto tone = dir.path() / "tone.wav";
    mirvo::testing::writeWav16(tone, pattern(4410, 1), 1, 44100);
    const auto m4a = dir.path() / "tone.m4a";
    const std::vector<float> samples = pattern(4410, 1);
    const std::span<const float> channels[] = {samples};
    writeAacFile(m4a, channels, 44100, 128000);
    const auto empty = dir.path() / "empty.wav";
    mirvo::testing::writeWav16(empty, {}, 1, 44100);
    const auto text = dir.path() / "page.mp3";
    std::ofstream(text) << "<html>Not found</html>\n";
    // Files that make FFmpeg read other files on their behalf, here only the tone beside them.
    const auto playlist = dir.path() / "list.mp3";
    std::ofstream(playlist) << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\ntone.wav\n"
                               "#EXT-X-ENDLIST\n";
    const auto concat = dir.path() / "concat.mp3";
    std::ofstream(concat) << "ffconcat version 1.0\nfile tone.wav\n";

    const struct {
        std::filesystem::path file;
        bool playable;
    } cases[] = {{tone, true},
                 {m4a, true},
                 {empty, false},
                 {text, false},
                 {playlist, false},
                 {concat, false},
                 {dir.path() / "missing.mp3", false}};
    for (const auto& c : cases) EXPECT_EQ(isPlayableAudioFile(c.file), c.playable) << c.file;
}

TEST(DecodedAudio, UnreadableFilesFailNamingThePath) {
    TempDir dir;
    const auto text = dir.path() / "notes.wav";
    std::ofstream(text) << "these are words, not samples\n";
    const auto missing = dir.path() / "missing.wav";

    struct Case {
        std::filesystem::path file;
        int code;  // 0: any FFmpeg error
    };
    for (const Case& c : {Case{missing, -ENOENT}, Case{text, 0}}) {
        try {
            decodeAudioFile(c.file);
            ADD_FAILURE() << c.file << " decoded";
        } catch (const MediaError& e) {
            EXPECT_NE(std::string(e.what()).find(c.file.string()), std::string::npos) << e.what();
            EXPECT_LT(e.code(), 0);
            if (c.code != 0) {
                EXPECT_EQ(e.code(), c.code) << e.what();
            }
        }
    }
}

}  // namespace
