#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/tests/TempDir.h"
#include "platform/media/MediaError.h"
#include "platform/media/VideoDecoder.h"
#include "platform/tests/MediaTools.h"
#include "platform/tests/SolidMovie.h"
#include "platform/tests/WavWriter.h"

namespace {

using mirvo::platform::MediaError;
using mirvo::platform::VideoDecoder;
using mirvo::platform::VideoEncoderSettings;
using mirvo::testing::runCommand;
using mirvo::testing::shellQuoted;
using mirvo::testing::SolidFrame;
using mirvo::testing::TempDir;
using mirvo::testing::writeSolidMovie;

// Keeps the first `share` of a file's bytes, as a crash leaves a file still being written.
void cutShort(const std::filesystem::path& file, double share) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    bytes.resize(static_cast<std::size_t>(double(bytes.size()) * share));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The time of the last picture the decoder gives, and how many it gives.
struct Decoded {
    double last = -1;
    int pictures = 0;
};
Decoded decodeAll(const std::filesystem::path& file) {
    VideoDecoder decoder(file);
    Decoded d;
    while (auto frame = decoder.next()) {
        d.last = frame->time;
        ++d.pictures;
    }
    return d;
}

// Four seconds of ProRes at 30 fps (120 pictures), 64 × 48, as the master's writer leaves them,
// then copied by ffmpeg into the container and layout of each case: files finished, and files a
// crash stopped halfway through writing.
TEST(PicturesEnd, IsWhereTheStoredPicturesEnd) {
    if (!mirvo::testing::haveMediaTools()) GTEST_SKIP() << "ffmpeg is not available";
    struct Case {
        const char* name;
        const char* muxing;  // ffmpeg's output options, or nothing for the writer's own file
        bool pipe;           // written without seeking back, as a crash leaves it
        bool cut;            // half of the bytes left
    };
    const Case cases[] = {
        {"QuickTime", nullptr, false, false},
        // The index at the front claims 4 s; the pictures stop halfway.
        {"QuickTime, index first, cut", "-f mov -movflags faststart", false, true},
        {"fragmented QuickTime, cut", "-f mov -movflags frag_keyframe+empty_moov", true, true},
        // Never finished: no length stated anywhere, nor an index.
        {"Matroska never finished", "-f matroska", true, false},
        // A length stated ahead of the pictures, and no index.
        {"Matroska stating 4 s, cut", "-f matroska -t 4", true, true},
    };
    TempDir dir;
    const auto source = dir.path() / "source.mov";
    std::vector<SolidFrame> frames;
    for (int i = 0; i < 120; ++i) frames.push_back({i % 2 ? Qt::red : Qt::blue, i});
    VideoEncoderSettings settings;
    settings.codec = VideoEncoderSettings::Codec::proresLT;
    settings.width = 64;
    settings.height = 48;
    settings.fps = 30;
    writeSolidMovie(source, settings, frames);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = source;
        if (c.muxing) {
            file = dir.path() / "screen.mov";
            const std::string target = shellQuoted(file.string());
            ASSERT_TRUE(runCommand("ffmpeg -v error -y -i " + shellQuoted(source.string()) +
                                   " -c copy " + c.muxing +
                                   (c.pipe ? " pipe:1 > " + target : " " + target) + " 2>&1"));
        }
        if (c.cut) cutShort(file, 0.5);

        const std::optional<double> end = VideoDecoder::picturesEnd(file);
        const Decoded decoded = decodeAll(file);
        ASSERT_TRUE(end);
        ASSERT_GT(decoded.pictures, 0);
        if (!c.cut) {
            EXPECT_NEAR(*end, 4.0, 1e-9);
            EXPECT_EQ(decoded.pictures, 120);
        } else {
            EXPECT_LT(decoded.pictures, 100);
        }
        // The last picture stored shows for one frame's time, and nothing after it.
        EXPECT_GT(*end, decoded.last);
        EXPECT_LE(*end, decoded.last + 1 / 30.0 + 1e-9);
    }
}

TEST(PicturesEnd, AbsentWithoutPicturesAndFailsWithoutVideo) {
    TempDir dir;
    const auto header = dir.path() / "header.y4m";
    std::ofstream(header) << "YUV4MPEG2 W320 H180 F30:1 Ip A1:1 C420jpeg\n";
    EXPECT_EQ(VideoDecoder::picturesEnd(header), std::nullopt);

    const auto sound = dir.path() / "sound.wav";
    mirvo::testing::writeWav16(sound, std::vector<float>(4800, 0.1f), 1, 48000);
    try {
        VideoDecoder::picturesEnd(sound);
        FAIL() << "a length for a file without video";
    } catch (const MediaError& e) {
        EXPECT_TRUE(e.streamNotFound());
    }
}

// A movie reads whole only when every picture its index lists is in the file and the first one
// decodes; anything else is false, never an error.
TEST(ReadsWhole, OnlyAMovieWhosePicturesAreAllThere) {
    TempDir dir;
    VideoEncoderSettings settings;
    settings.width = 64;
    settings.height = 48;
    settings.fps = 30;
    settings.bitRate = 400'000;
    settings.intraOnly = true;  // as the preview's proxy
    std::vector<SolidFrame> frames;
    for (int i = 0; i < 30; ++i) frames.push_back({i % 2 ? Qt::red : Qt::blue, i});
    const struct {
        const char* name;
        void (*spoil)(const std::filesystem::path& movie);
        bool whole;
    } cases[] = {
        {"as written", [](const std::filesystem::path&) {}, true},
        {"without its last byte",
         [](const std::filesystem::path& m) {
             std::filesystem::resize_file(m, std::filesystem::file_size(m) - 1);
         },
         false},
        {"cut in half", [](const std::filesystem::path& m) { cutShort(m, 0.5); }, false},
        {"empty", [](const std::filesystem::path& m) { cutShort(m, 0); }, false},
        {"no movie", [](const std::filesystem::path& m) { std::ofstream(m) << "garbage"; }, false},
        {"sound only",
         [](const std::filesystem::path& m) {
             mirvo::testing::writeWav16(m, std::vector<float>(4800, 0.1f), 1, 48000);
         },
         false},
        {"missing", [](const std::filesystem::path& m) { std::filesystem::remove(m); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto movie = dir.path() / "proxy.mp4";
        writeSolidMovie(movie, settings, frames);
        c.spoil(movie);
        EXPECT_EQ(VideoDecoder::readsWhole(movie), c.whole);
    }
}

}  // namespace
