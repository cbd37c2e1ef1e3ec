#include "platform/FloatWavWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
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
            // The header alone, with the chunk kept for the 64-bit sizes of a long recording.
            EXPECT_EQ(fs::file_size(file), 94u);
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

std::string bytesOf(const fs::path& file, std::size_t at, std::size_t count) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(at));
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    return bytes;
}

std::uint64_t numberAt(const fs::path& file, std::size_t at, std::size_t bytes) {
    const std::string raw = bytesOf(file, at, bytes);
    std::uint64_t v = 0;
    for (std::size_t i = bytes; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(raw[i]);
    return v;
}

// A recording that outgrows RIFF's 32-bit sizes becomes RF64 in place, and reads back whole, also
// when it is cut short after the switch. Tests cannot write 4 GB: the writer is given a smaller
// largest RIFF size, here one second of 8 kHz mono.
TEST(FloatWavWriter, AFilePastTheLargestRiffSizeBecomesRf64AndReadsBackWhole) {
    ScratchFolder dir;
    constexpr std::size_t kFrames = 8000 * 5 / 2;
    constexpr std::uint64_t kHeader = 94;
    const std::vector<float> samples = ramp(kFrames, 1);
    const struct {
        const char* name;
        std::uint64_t largestRiffSize;
        const char* form;
        const char* reserved;  // the chunk right after the RIFF header
    } cases[] = {
        {"plain", FloatWavWriter::kLargestRiffSize, "RIFF", "JUNK"},
        {"past the limit", kHeader - 8 + 8000 * 4, "RF64", "ds64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path / (std::string(c.name) + ".wav");
        const fs::path cut = dir.path / (std::string(c.name) + " cut.wav");
        {
            FloatWavWriter writer(file, 8000, 1, c.largestRiffSize);
            for (std::size_t at = 0; at < kFrames; at += 400) {
                writer.write(&samples[at], 400);
                if (at + 400 == 16400) fs::copy_file(file, cut);  // sizes as of 2 s
            }
            writer.close();
        }
        EXPECT_EQ(bytesOf(file, 0, 4), c.form);
        EXPECT_EQ(bytesOf(file, 12, 4), c.reserved);
        EXPECT_EQ(numberAt(file, 16, 4), 28u);
        const DecodedAudio back = decodeAudioFile(file);
        EXPECT_EQ(back.sampleRate, 8000);
        EXPECT_EQ(back.samples, samples);
        const DecodedAudio cutBack = decodeAudioFile(cut);
        EXPECT_EQ(cutBack.frameCount(), 16000u);
        EXPECT_TRUE(std::equal(cutBack.samples.begin(), cutBack.samples.end(), samples.begin()));
    }
    // The RF64 sizes: RIFF and data chunk in the ds64 chunk, the 32-bit fields saying so.
    const fs::path rf64 = dir.path / "past the limit.wav";
    EXPECT_EQ(numberAt(rf64, 4, 4), 0xFFFF'FFFFu);
    EXPECT_EQ(numberAt(rf64, 20, 8), fs::file_size(rf64) - 8);
    EXPECT_EQ(numberAt(rf64, 28, 8), kFrames * 4);
    EXPECT_EQ(numberAt(rf64, 36, 8), kFrames);
    EXPECT_EQ(numberAt(rf64, kHeader - 4, 4), 0xFFFF'FFFFu);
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
