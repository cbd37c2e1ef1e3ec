#include "platform/FloatWavWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/media/DecodedAudio.h"

namespace mirvo::platform {
namespace {

namespace fs = std::filesystem;

struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        char tmpl[] = "/tmp/mirvo-wav.XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Frame f, channel c holds a value that says both, so that a swapped channel or a lost frame shows.
std::vector<float> ramp(std::size_t frames, int channels) {
    std::vector<float> v(frames * channels);
    for (std::size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            v[f * channels + c] = std::sin(0.001f * float(f)) * 0.5f + 0.1f * float(c);
    return v;
}

TEST(FloatWavWriter, TheDecoderReadsBackEveryFormatExactly) {
    ScratchFolder dir;
    const struct {
        int rate, channels;
        std::size_t frames;
    } cases[] = {{48000, 1, 48000}, {44100, 2, 30000}, {16000, 6, 5000}, {48000, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz × " + std::to_string(c.channels));
        const fs::path file = dir.path / "a.wav";
        const std::vector<float> samples = ramp(c.frames, c.channels);
        {
            FloatWavWriter writer(file, c.rate, c.channels);
            // Uneven pieces, as chunks come from a device.
            for (std::size_t at = 0; at < c.frames; at += 777)
                writer.write(samples.data() + at * c.channels,
                             std::min<std::size_t>(777, c.frames - at));
            writer.close();
            writer.close();
        }
        if (c.frames == 0) {
            EXPECT_EQ(fs::file_size(file), 58u);
            continue;
        }
        const DecodedAudio back = decodeAudioFile(file);
        EXPECT_EQ(back.sampleRate, c.rate);
        EXPECT_EQ(back.channels, c.channels);
        EXPECT_EQ(back.samples, samples);
    }
}

TEST(FloatWavWriter, AFileCutShortWithoutCloseStillReadsUpToTheLastSecond) {
    ScratchFolder dir;
    const fs::path file = dir.path / "a.wav";
    const fs::path crashed = dir.path / "crashed.wav";
    const std::vector<float> samples = ramp(8000 * 5 / 2, 1);
    {
        FloatWavWriter writer(file, 8000, 1);
        for (std::size_t at = 0; at < samples.size(); at += 400) writer.write(&samples[at], 400);
        // What a crash leaves: the bytes written, the header as it was last brought up to date.
        fs::copy_file(file, crashed);
    }
    const DecodedAudio back = decodeAudioFile(crashed);
    EXPECT_EQ(back.sampleRate, 8000);
    EXPECT_GE(back.frameCount(), 16000u);
    EXPECT_LE(back.frameCount(), samples.size());
    EXPECT_TRUE(std::equal(back.samples.begin(), back.samples.end(), samples.begin()));
}

TEST(FloatWavWriter, AFolderThatIsNotThereIsASystemErrorNamingTheFile) {
    try {
        FloatWavWriter writer("/nonexistent-mirvo/a.wav", 48000, 1);
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-mirvo/a.wav"), std::string::npos);
    }
}

}  // namespace
}  // namespace mirvo::platform
