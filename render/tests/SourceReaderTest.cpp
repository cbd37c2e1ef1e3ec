#include "render/SourceReader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <vector>

#include "core/Error.h"
#include "core/tests/TempDir.h"
#include "platform/media/MediaError.h"
#include "platform/tests/SolidMovie.h"
#include "platform/tests/WavWriter.h"

namespace {

using mirvo::SourceReader;
using mirvo::testing::maxDifference;
using mirvo::testing::SolidFrame;
using mirvo::testing::TempDir;
using mirvo::testing::writeSolidMovie;

// A master-format movie at 25 fps whose frames stand at 0.04, 0.52, 1, 2, 3 and 3.04 s.
const std::vector<SolidFrame> kFrames = {{Qt::red, 1},    {Qt::green, 13},  {Qt::blue, 25},
                                         {Qt::white, 50}, {Qt::yellow, 75}, {Qt::cyan, 76}};

mirvo::platform::VideoEncoderSettings master() {
    mirvo::platform::VideoEncoderSettings s;
    s.codec = mirvo::platform::VideoEncoderSettings::Codec::proresLT;
    s.width = 64;
    s.height = 48;
    s.fps = 25;
    return s;
}

TEST(SourceReader, AnswersEachTimeWithTheFrameShownThen) {
    struct Step {
        double t;
        std::size_t frame;  // in kFrames
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"before the first frame", {{0, 0}}},
        {"the same time three times", {{1.0, 2}, {1.0, 2}, {1.0, 2}}},
        {"an earlier time after a later one", {{3.0, 4}, {2.0, 4}}},
        {"between frames", {{0.5, 0}, {0.7, 1}, {1.5, 2}, {2.99, 3}, {3.0, 4}}},
        {"past the end", {{10, 5}, {11, 5}, {3.0, 5}}},
    };
    TempDir dir;
    const auto file = dir.path() / "screen.mov";
    writeSolidMovie(file, master(), kFrames);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SourceReader reader(file);
        EXPECT_EQ(reader.naturalSize(), QSize(64, 48));
        std::optional<QImage> previous;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE(step.t);
            const std::optional<QImage> image = reader.frame(step.t);
            ASSERT_TRUE(image);
            EXPECT_EQ(image->size(), QSize(64, 48));
            EXPECT_LE(maxDifference(*image, kFrames[step.frame].colour), 3);
            // The frame already held is handed out again, not decoded anew.
            if (i > 0 && c.steps[i - 1].frame == step.frame) {
                EXPECT_EQ(image->cacheKey(), previous->cacheKey());
            }
            previous = image;
        }
    }
}

TEST(SourceReader, MovieWithoutVideoFailsWithCodeOne) {
    TempDir dir;
    const auto sound = dir.path() / "narration.wav";
    mirvo::testing::writeWav16(sound, std::vector<float>(4800, 0.25f), 1, 48000);
    try {
        SourceReader reader(sound);
        ADD_FAILURE() << "opened";
    } catch (const mirvo::Error& e) {
        EXPECT_EQ(e.code(), 1);
        EXPECT_EQ(e.description(), "no video track in " + sound.string());
    }

    // Other failures are the platform's own.
    const auto missing = dir.path() / "screen.mov";
    try {
        SourceReader reader(missing);
        ADD_FAILURE() << "opened";
    } catch (const mirvo::platform::MediaError& e) {
        EXPECT_EQ(e.code(), -ENOENT) << e.what();
    }
}

TEST(SourceReader, EmptyOrUnreadableTrackGivesNoFrame) {
    TempDir dir;
    // A raw video stream of the stated size without a single frame. (Our muxers leave a track
    // without samples out altogether.)
    const auto empty = dir.path() / "empty.y4m";
    std::ofstream(empty, std::ios::binary) << "YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420jpeg\n";
    // Every frame refused by the decoder while the container reads well.
    const auto unreadable = dir.path() / "unreadable.mov";
    writeSolidMovie(unreadable, master(), kFrames);
    mirvo::testing::spoilProResFrames(unreadable, 0);

    for (const auto& file : {empty, unreadable}) {
        SCOPED_TRACE(file.filename());
        SourceReader reader(file);
        EXPECT_EQ(reader.naturalSize(), QSize(64, 48));
        EXPECT_FALSE(reader.frame(0));
        EXPECT_FALSE(reader.frame(1.0));
        EXPECT_FALSE(reader.frame(10));
    }
}

}  // namespace
