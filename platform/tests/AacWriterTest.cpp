#include "platform/media/AacWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "core/tests/TempDir.h"
#include "platform/media/DecodedAudio.h"
#include "platform/media/MediaError.h"
#include "platform/tests/MediaTools.h"

namespace {

using namespace mirvo::platform;
using mirvo::testing::TempDir;

std::vector<float> sine(double frequency, int frames, int rate) {
    std::vector<float> v(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        v[static_cast<std::size_t>(i)] =
            static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * frequency * i / rate));
    return v;
}

void writeStereo(const std::filesystem::path& file, const std::vector<float>& left,
                 const std::vector<float>& right, int rate) {
    const std::span<const float> channels[] = {left, right};
    writeAacFile(file, channels, rate, 256000);
}

TEST(AacWriter, WritesAnM4aThatDecodesBackToTheSamples) {
    if (!mirvo::testing::haveMediaTools()) GTEST_SKIP() << "ffprobe is not installed";
    TempDir dir;
    const auto file = dir.path() / "sound.m4a";
    const int frames = 66150;  // 1.5 s, not a whole number of 1,024-sample AAC frames
    const auto left = sine(440, frames, 44100);
    const auto right = sine(660, frames, 44100);
    writeStereo(file, left, right, 44100);

    const auto probed = mirvo::testing::probe(file);
    EXPECT_EQ(probed["format"]["tags"]["major_brand"], "M4A ");
    const auto audio = mirvo::testing::streamOf(probed, "audio");
    ASSERT_FALSE(audio.is_null());
    EXPECT_EQ(audio["codec_name"], "aac");
    EXPECT_EQ(audio["sample_rate"], "44100");
    EXPECT_EQ(audio["channels"], 2);
    // Measured from the data: pure tones need fewer bits than asked for, yet far more than the
    // encoder's default of 128 kb/s.
    EXPECT_NEAR(std::stod(audio["bit_rate"].get<std::string>()), 256000, 0.15 * 256000);
    EXPECT_EQ(audio["duration_ts"], frames);  // the file knows where the sound ends

    // The decoder hides the encoder's priming; FFmpeg 5.1 still plays the last frame's padding.
    const DecodedAudio decoded = decodeAudioFile(file);
    EXPECT_EQ(decoded.channels, 2);
    EXPECT_EQ(decoded.sampleRate, 44100);
    ASSERT_GE(decoded.frameCount(), static_cast<std::size_t>(frames));
    ASSERT_LT(decoded.frameCount(), static_cast<std::size_t>(frames) + 1024);
    // Lossy, yet in time: a shift of one sample would give about 0.018 on the left.
    double squared[2] = {0, 0};
    const std::size_t first = 2048, last = static_cast<std::size_t>(frames) - 2048;
    for (std::size_t f = first; f < last; ++f) {
        squared[0] += std::pow(decoded.samples[2 * f] - left[f], 2);
        squared[1] += std::pow(decoded.samples[2 * f + 1] - right[f], 2);
    }
    for (double sum : squared) EXPECT_LT(std::sqrt(sum / double(last - first)), 0.005);
}

TEST(AacWriter, ReplacesAnOlderFile) {
    TempDir dir;
    const auto file = dir.path() / "sound.m4a";
    std::ofstream(file) << std::string(1 << 20, 'x');
    const auto mono = sine(440, 4410, 44100);
    const std::span<const float> channels[] = {mono};
    writeAacFile(file, channels, 44100, 128000);
    const DecodedAudio decoded = decodeAudioFile(file);
    EXPECT_EQ(decoded.channels, 1);
    EXPECT_EQ(decoded.frameCount(), 5120u);  // 4,410 samples and the last frame's padding
    EXPECT_LT(std::filesystem::file_size(file), 1u << 16);
}

TEST(AacWriter, RefusesBadInputAndUnwritablePlaces) {
    TempDir dir;
    const auto file = dir.path() / "sound.m4a";
    const std::vector<float> a(100), shorter(99);
    const std::span<const float> unequal[] = {a, shorter};
    const std::span<const float> stereo[] = {a, a};
    struct Case {
        std::filesystem::path file;
        std::span<const std::span<const float>> channels;
        int rate;
        std::int64_t bitRate;
    };
    const Case cases[] = {{file, unequal, 44100, 256000},
                          {file, {}, 44100, 256000},
                          {file, stereo, 0, 256000},
                          {file, stereo, 44100, 0},
                          {dir.path() / "missing" / "sound.m4a", stereo, 44100, 256000}};
    for (const Case& c : cases) {
        try {
            writeAacFile(c.file, c.channels, c.rate, c.bitRate);
            ADD_FAILURE() << "written: " << c.file << " " << c.channels.size() << " " << c.rate;
        } catch (const MediaError& e) {
            EXPECT_NE(std::string(e.what()).find(c.file.string()), std::string::npos) << e.what();
        }
    }
}

}  // namespace
