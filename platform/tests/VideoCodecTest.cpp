#include <gtest/gtest.h>

#include <QImage>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/tests/TempDir.h"
#include "platform/media/EncoderPicture.h"
#include "platform/media/MediaError.h"
#include "platform/media/VideoDecoder.h"
#include "platform/media/VideoEncoder.h"
#include "platform/tests/MovieBoxes.h"
#include "platform/tests/SolidMovie.h"
#include "platform/tests/WavWriter.h"

namespace {

using namespace mirvo::platform;
using mirvo::testing::maxDifference;
using mirvo::testing::SolidFrame;
using mirvo::testing::TempDir;
using mirvo::testing::writeSolidMovie;
using Codec = VideoEncoderSettings::Codec;

VideoEncoderSettings settingsFor(Codec codec, int width, int height, double fps) {
    VideoEncoderSettings s;
    s.codec = codec;
    s.width = width;
    s.height = height;
    s.fps = fps;
    s.bitRate = 2'000'000;
    return s;
}

std::vector<DecodedFrame> decodeAll(const std::filesystem::path& file) {
    VideoDecoder decoder(file);
    std::vector<DecodedFrame> frames;
    while (auto f = decoder.next()) frames.push_back(std::move(*f));
    EXPECT_FALSE(decoder.next()) << "a second end";
    return frames;
}

// What a shell command prints, or nothing when the tool is not installed.
std::optional<std::string> runTool(const char* tool, const std::string& arguments) {
    if (!std::filesystem::exists(tool)) return std::nullopt;
    const std::string command = std::string(tool) + " " + arguments;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    while (pipe && !feof(pipe.get()))
        out.append(buffer, fread(buffer, 1, sizeof buffer, pipe.get()));
    return out;
}

TEST(VideoCodec, RoundTripKeepsSizeOrderTimesAndColours) {
    // Each picture in another QImage format. A movie has no alpha: the translucent pixel comes
    // back as it shows over black.
    struct Picture {
        QColor fill;
        QImage::Format format;
        QColor expected;
    };
    const std::vector<Picture> pictures = {
        {QColor(230, 30, 40), QImage::Format_ARGB32_Premultiplied, QColor(230, 30, 40)},
        {QColor(20, 200, 60), QImage::Format_RGB32, QColor(20, 200, 60)},
        {QColor(30, 60, 220), QImage::Format_RGB888, QColor(30, 60, 220)},
        {QColor(255, 255, 255), QImage::Format_ARGB32, QColor(255, 255, 255)},
        {QColor(0, 0, 0), QImage::Format_Grayscale8, QColor(0, 0, 0)},
        {QColor(255, 128, 0, 128), QImage::Format_ARGB32_Premultiplied, QColor(128, 64, 0)},
        {QColor(128, 128, 128), QImage::Format_RGB32, QColor(128, 128, 128)},
    };
    struct Case {
        Codec codec;
        const char* name;
        int width, height;
        double fps;
        int tolerance;  // per channel
    };
    const Case cases[] = {
        {Codec::h264, "a.mp4", 64, 48, 60, 6},
        {Codec::h264, "b.mp4", 96, 64, 30000.0 / 1001, 6},
        {Codec::proresLT, "c.mov", 70, 46, 25, 3},
        {Codec::proresLT, "d.mov", 64, 48, 29.97, 3},
        // Pictures a few pixels wide, which the converter wrote past the ends of their rows.
        {Codec::h264, "e.mp4", 2, 2, 30, 6},
        {Codec::h264, "f.mp4", 4, 16, 30, 6},
        {Codec::proresLT, "g.mov", 6, 4, 30, 3},
        {Codec::h264, "h.mp4", 14, 8, 30, 6},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.path() / c.name;
        {
            VideoEncoder encoder(file, settingsFor(c.codec, c.width, c.height, c.fps));
            for (std::size_t i = 0; i < pictures.size(); ++i) {
                QImage image(c.width, c.height, pictures[i].format);
                image.fill(pictures[i].fill);
                encoder.append(image, static_cast<std::int64_t>(i));
            }
            encoder.finish();
        }
        EXPECT_EQ(VideoDecoder(file).size(), QSize(c.width, c.height));
        const std::vector<DecodedFrame> frames = decodeAll(file);
        ASSERT_EQ(frames.size(), pictures.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(frames[i].image.format(), QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(frames[i].image.size(), QSize(c.width, c.height));
            EXPECT_NEAR(frames[i].time, double(i) / c.fps, 1e-9);
            EXPECT_LE(maxDifference(frames[i].image, pictures[i].expected), c.tolerance);
        }
    }
}

// The decoder draws into pictures it handed out before once their holders let go. Pictures still
// held, here every third one, must keep their own frame however many come after them.
TEST(VideoCodec, HeldPicturesKeepTheirFrameWhileLaterOnesReuseMemory) {
    constexpr int kFrames = 30;
    auto colourOf = [](int i) { return QColor::fromHsv(i * 360 / kFrames, 200, 220); };
    TempDir dir;
    const auto file = dir.path() / "many.mov";
    {
        VideoEncoder encoder(file, settingsFor(Codec::proresLT, 64, 48, 30));
        for (int i = 0; i < kFrames; ++i) {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(colourOf(i));
            encoder.append(image, i);
        }
        encoder.finish();
    }
    VideoDecoder decoder(file);
    std::vector<std::pair<int, QImage>> held;
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE(i);
        std::optional<DecodedFrame> frame = decoder.next();
        ASSERT_TRUE(frame);
        EXPECT_LE(maxDifference(frame->image, colourOf(i)), 3);
        if (i % 3 == 0) held.emplace_back(i, frame->image);
    }
    for (const auto& [i, image] : held) EXPECT_LE(maxDifference(image, colourOf(i)), 3) << i;
}

TEST(VideoCodec, AFragmentedMovieOfBusyPicturesIsWrittenInFragmentsOfBoundedSize) {
    // A fifth of a second of noise, more bytes than one fragment holds: it goes to the file in
    // several, each within the bound, and every picture reads back.
    constexpr int kFrames = 12;
    TempDir dir;
    const auto file = dir.path() / "busy.mov";
    VideoEncoderSettings settings = settingsFor(Codec::proresLT, 1280, 720, 60);
    settings.fragmented = true;
    {
        VideoEncoder encoder(file, settings);
        std::mt19937 random(3);
        QImage noise(1280, 720, QImage::Format_RGB32);
        for (int i = 0; i < kFrames; ++i) {
            for (int y = 0; y < noise.height(); ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(noise.scanLine(y));
                for (int x = 0; x < noise.width(); ++x) row[x] = random() | 0xff000000u;
            }
            encoder.append(noise, i);
        }
        encoder.finish();
    }
    std::size_t fragments = 0;
    for (const mirvo::testing::MovieBox& box : mirvo::testing::topLevelBoxes(file)) {
        if (box.type != "mdat") continue;
        ++fragments;
        EXPECT_LE(box.size, kMaxFragmentBytes + 16u);
    }
    EXPECT_GE(fragments, 2u);
    EXPECT_EQ(decodeAll(file).size(), std::size_t{kFrames});
}

// A master frame stored exactly like the one before it comes back as the very same picture, so a
// caller can skip work on it; a change in between, or a codec whose frames depend on others,
// gives a picture of its own. Still stretches longer than the decoder's threads hold back come
// back in order with their own times too, however many of their frames are decoded.
TEST(VideoCodec, RepeatedMasterFramesComeBackAsTheSamePicture) {
    const QColor red(200, 40, 40), blue(40, 40, 200);
    // Colours by frame: a run of `count` frames of each.
    const auto runs = [](std::vector<std::pair<QColor, int>> spans) {
        std::vector<SolidFrame> frames;
        for (const auto& [colour, count] : spans)
            for (int k = 0; k < count; ++k)
                frames.push_back({colour, static_cast<std::int64_t>(frames.size())});
        return frames;
    };
    struct Case {
        Codec codec;
        const char* name;
        std::vector<SolidFrame> frames;
    };
    const Case cases[] = {
        {Codec::proresLT, "master.mov", runs({{red, 3}, {blue, 2}, {red, 1}})},
        {Codec::h264, "movie.mp4", runs({{red, 3}, {blue, 2}, {red, 1}})},
        {Codec::proresLT, "still.mov", runs({{red, 14}, {blue, 1}, {red, 23}, {blue, 2}})},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.path() / c.name;
        writeSolidMovie(file, settingsFor(c.codec, 64, 48, 30), c.frames);
        const std::vector<DecodedFrame> decoded = decodeAll(file);
        ASSERT_EQ(decoded.size(), c.frames.size());
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_NEAR(decoded[i].time, double(i) / 30, 1e-6) << i;
            EXPECT_LE(maxDifference(decoded[i].image, c.frames[i].colour), 3) << i;
            if (i == 0) continue;
            const bool repeats =
                c.codec == Codec::proresLT && c.frames[i].colour == c.frames[i - 1].colour;
            EXPECT_EQ(decoded[i].image.cacheKey() == decoded[i - 1].image.cacheKey(), repeats) << i;
        }
    }
}

// Converting ahead on another thread, and appending one converted picture for several frames,
// makes the movie that appending the pictures themselves makes, for each codec; a picture converted
// for another size or for the other codec's pixels is refused.
TEST(VideoCodec, PicturesConvertedAheadEncodeLikeThePicturesThemselves) {
    QImage pictures[2] = {QImage(64, 48, QImage::Format_ARGB32_Premultiplied),
                          QImage(64, 48, QImage::Format_ARGB32_Premultiplied)};
    for (int k = 0; k < 2; ++k)
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                pictures[k].setPixel(x, y, qRgb(x * 4, y * 5, (x + y + 40 * k) % 256));
    const int shown[] = {0, 0, 0, 1, 1, 0};
    struct Case {
        Codec codec;
        const char* extension;
        EncoderPixels pixels, otherPixels;
    };
    const Case cases[] = {
        {Codec::h264, ".mp4", EncoderPixels::yuv420p, EncoderPixels::yuv422p10},
        {Codec::proresLT, ".mov", EncoderPixels::yuv422p10, EncoderPixels::yuv420p},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const auto settings = settingsFor(c.codec, 64, 48, 30);
        const auto directFile = dir.path() / (std::string("direct") + c.extension);
        const auto aheadFile = dir.path() / (std::string("ahead") + c.extension);
        {
            VideoEncoder encoder(directFile, settings);
            for (int i = 0; i < 6; ++i) encoder.append(pictures[shown[i]], i);
            encoder.finish();
        }
        {
            const EncoderPictures converter(64, 48, c.pixels);
            // Memory made ready ahead holds nothing of its own: what is converted into it is.
            converter.reserve(3, 1 << 20);
            EncoderPicture converted[2];
            std::thread other([&] {
                for (int k = 0; k < 2; ++k) converted[k] = converter.convert(pictures[k]);
            });
            other.join();
            VideoEncoder encoder(aheadFile, settings);
            for (int i = 0; i < 6; ++i) encoder.append(converted[shown[i]], i);
            EXPECT_THROW(
                encoder.append(
                    EncoderPictures(32, 48, c.pixels).convert(QImage(32, 48, QImage::Format_RGB32)),
                    6),
                MediaError);
            EXPECT_THROW(
                encoder.append(EncoderPictures(64, 48, c.otherPixels).convert(pictures[0]), 6),
                MediaError);
            encoder.finish();
        }
        EXPECT_THROW(
            EncoderPictures(64, 48, c.pixels).convert(QImage(32, 48, QImage::Format_RGB32)),
            MediaError);
        const std::vector<DecodedFrame> direct = decodeAll(directFile);
        const std::vector<DecodedFrame> ahead = decodeAll(aheadFile);
        ASSERT_EQ(direct.size(), 6u);
        ASSERT_EQ(ahead.size(), 6u);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(direct[i].image, ahead[i].image) << i;
    }
}

TEST(VideoCodec, MoviesCarryTheirContainerCodecProfileAndColourTags) {
    TempDir dir;
    const auto mp4 = dir.path() / "export.mp4";
    const auto mov = dir.path() / "screen.mov";
    // Noise costs every bit it is given, so the file's rate shows the encoder's target.
    constexpr std::int64_t kBitRate = 300'000;
    {
        VideoEncoderSettings s = settingsFor(Codec::h264, 64, 48, 30);
        s.bitRate = kBitRate;
        VideoEncoder encoder(mp4, s);
        std::mt19937 random(5);
        QImage noise(64, 48, QImage::Format_RGB32);
        for (int i = 0; i < 60; ++i) {
            for (int y = 0; y < noise.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
                for (int x = 0; x < noise.width(); ++x)
                    line[x] = 0xff000000u | (random() & 0xffffffu);
            }
            encoder.append(noise, i);
        }
        encoder.finish();
    }
    writeSolidMovie(mov, settingsFor(Codec::proresLT, 64, 48, 30), {{Qt::red, 0}, {Qt::green, 1}});

    struct Case {
        std::filesystem::path file;
        std::vector<std::pair<std::string, std::string>> stream;
        const char* brand;     // tells an MPEG-4 file from a QuickTime one
        std::int64_t bitRate;  // 0: not checked
    };
    const std::vector<std::pair<std::string, std::string>> bt709 = {{"color_range", "tv"},
                                                                    {"color_space", "bt709"},
                                                                    {"color_transfer", "bt709"},
                                                                    {"color_primaries", "bt709"}};
    const Case cases[] = {
        {mp4,
         {{"codec_name", "h264"}, {"profile", "High"}, {"pix_fmt", "yuv420p"}},
         "isom",
         kBitRate},
        {mov,
         {{"codec_name", "prores"},
          {"profile", "LT"},
          {"codec_tag_string", "apcs"},
          {"pix_fmt", "yuv422p10le"}},
         "qt  ",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename());
        const auto out =
            runTool("/usr/bin/ffprobe",
                    "-v error -show_streams -show_format -of json '" + c.file.string() + "'");
        if (!out) GTEST_SKIP() << "ffprobe is not installed";
        const auto probe = nlohmann::json::parse(*out);
        ASSERT_EQ(probe["streams"].size(), 1u);
        const auto& stream = probe["streams"][0];
        for (const auto& [key, value] : c.stream) EXPECT_EQ(stream.value(key, ""), value) << key;
        for (const auto& [key, value] : bt709) EXPECT_EQ(stream.value(key, ""), value) << key;
        EXPECT_EQ(probe["format"]["tags"].value("major_brand", ""), c.brand);
        if (c.bitRate > 0) {
            const double rate = std::stod(stream.value("bit_rate", "0"));
            EXPECT_GT(rate, 0.6 * c.bitRate);
            EXPECT_LT(rate, 1.4 * c.bitRate);
        }
    }
}

// Colours are only right when both sides agree on the BT.709 matrix and limited range, so each
// direction is checked against ffmpeg's own conversion.
TEST(VideoCodec, ColoursAgreeWithFfmpeg) {
    // Saturated enough that a BT.601 matrix or full range would be off by far more than the codec.
    const QColor colour(200, 40, 90);
    const std::string hex = "0xC8285A";
    constexpr int kTolerance = 4;
    TempDir dir;

    for (Codec codec : {Codec::h264, Codec::proresLT}) {
        const auto file = dir.path() / (codec == Codec::h264 ? "ours.mp4" : "ours.mov");
        SCOPED_TRACE(file.filename());
        writeSolidMovie(file, settingsFor(codec, 64, 48, 30), {{colour, 0}, {colour, 1}});
        const auto rgb =
            runTool("/usr/bin/ffmpeg",
                    "-v error -i '" + file.string() + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
        if (!rgb) GTEST_SKIP() << "ffmpeg is not installed";
        ASSERT_EQ(rgb->size(), 64u * 48 * 3);
        const std::size_t centre = (24 * 64 + 32) * 3;
        EXPECT_NEAR(static_cast<unsigned char>((*rgb)[centre]), colour.red(), kTolerance);
        EXPECT_NEAR(static_cast<unsigned char>((*rgb)[centre + 1]), colour.green(), kTolerance);
        EXPECT_NEAR(static_cast<unsigned char>((*rgb)[centre + 2]), colour.blue(), kTolerance);
    }

    // Tagged on every frame as well: prores_ks takes the tags of its frame headers from there.
    const std::string tagged =
        ",setparams=range=tv:colorspace=bt709:color_primaries=bt709:color_trc=bt709";
    // Untagged movies are read by convention: BT.601 below HD sizes, BT.709 from there.
    struct Made {
        const char* name;
        const char* size;
        std::string filter;
        const char* encode;
    };
    const Made made[] = {
        {"tagged.mp4", "64x48", "scale=out_color_matrix=bt709:out_range=tv" + tagged,
         "-c:v libx264 -pix_fmt yuv420p"},
        {"tagged.mov", "64x48", "scale=out_color_matrix=bt709:out_range=tv" + tagged,
         "-c:v prores_ks -profile:v lt -pix_fmt yuv422p10le"},
        {"sd.mp4", "64x48", "scale=out_color_matrix=bt601:out_range=tv",
         "-c:v libx264 -pix_fmt yuv420p"},
        {"hd.mp4", "1280x720", "scale=out_color_matrix=bt709:out_range=tv",
         "-c:v libx264 -preset ultrafast -pix_fmt yuv420p"},
    };
    for (const Made& m : made) {
        SCOPED_TRACE(m.name);
        const auto file = dir.path() / m.name;
        const auto log =
            runTool("/usr/bin/ffmpeg", "-v error -f lavfi -i color=c=" + hex + ":s=" + m.size +
                                           ":r=30:d=0.1 -vf format=rgb24," + m.filter + " " +
                                           m.encode + " '" + file.string() + "' 2>&1");
        if (!log) GTEST_SKIP() << "ffmpeg is not installed";
        ASSERT_TRUE(std::filesystem::exists(file)) << *log;
        const std::vector<DecodedFrame> frames = decodeAll(file);
        ASSERT_FALSE(frames.empty());
        EXPECT_LE(maxDifference(frames[0].image, colour), kTolerance);
    }
}

TEST(VideoCodec, DecodingErrorEndsTheStream) {
    TempDir dir;
    const auto file = dir.path() / "spoilt.mov";
    const std::vector<SolidFrame> written = {{Qt::red, 0},   {Qt::green, 1}, {Qt::blue, 2},
                                             {Qt::white, 3}, {Qt::black, 4}, {Qt::yellow, 5}};
    writeSolidMovie(file, settingsFor(Codec::proresLT, 64, 48, 30), written);
    mirvo::testing::spoilProResFrames(file, 3);

    const std::vector<DecodedFrame> frames = decodeAll(file);
    ASSERT_EQ(frames.size(), 3u);
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_LE(maxDifference(frames[i].image, written[i].colour), 3) << i;
}

TEST(VideoCodec, DecoderFailsNamingTheFile) {
    TempDir dir;
    const auto missing = dir.path() / "missing.mov";
    const auto text = dir.path() / "notes.mov";
    std::ofstream(text) << "these are words, not pictures\n";
    const auto sound = dir.path() / "sound.wav";
    mirvo::testing::writeWav16(sound, std::vector<float>(4800, 0.25f), 1, 48000);

    struct Case {
        std::filesystem::path file;
        int code;  // 0: any FFmpeg error
        std::string says;
    };
    const auto quoted = [](const std::filesystem::path& f) { return "'" + f.string() + "'"; };
    const Case cases[] = {
        {missing, -ENOENT, quoted(missing)},
        {text, 0, quoted(text)},
        {sound, kStreamNotFound, "no video stream in " + quoted(sound)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename());
        try {
            VideoDecoder decoder(c.file);
            ADD_FAILURE() << "opened";
        } catch (const MediaError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_LT(e.code(), 0);
            if (c.code != 0) {
                EXPECT_EQ(e.code(), c.code) << e.what();
            }
        }
    }
}

TEST(VideoCodec, EncoderFailsNamingTheFile) {
    TempDir dir;
    const auto nowhere = dir.path() / "no such folder" / "out.mp4";
    try {
        VideoEncoder encoder(nowhere, settingsFor(Codec::h264, 64, 48, 30));
        ADD_FAILURE() << "created";
    } catch (const MediaError& e) {
        EXPECT_EQ(e.code(), -ENOENT) << e.what();
        EXPECT_NE(std::string(e.what()).find(nowhere.string()), std::string::npos) << e.what();
    }

    const auto file = dir.path() / "out.mov";
    VideoEncoder encoder(file, settingsFor(Codec::proresLT, 64, 48, 30));
    QImage wrong(32, 48, QImage::Format_ARGB32_Premultiplied);
    wrong.fill(Qt::red);
    try {
        encoder.append(wrong, 0);
        ADD_FAILURE() << "a 32x48 picture went into a 64x48 movie";
    } catch (const MediaError& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
}

}  // namespace
