#include "platform/media/GifEncoder.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "core/tests/TempDir.h"
#include "platform/media/MediaError.h"
#include "platform/tests/GifBlocks.h"
#include "platform/tests/GifProbe.h"

namespace {

using namespace mirvo::platform;
using mirvo::testing::TempDir;

// The solid colour of frame i, far from those of its neighbours.
QColor blockColour(int i) {
    return QColor::fromHsv((i * 97) % 360, 200, 230);
}

// Frame i: a block of its own colour on the left and a grey ramp on the right, so that order,
// colours and the dithered ramp all show.
QImage picture(QSize size, int i, QImage::Format format) {
    QImage image(size, format);
    QPainter p(&image);
    const int half = size.width() / 2;
    p.fillRect(0, 0, half, size.height(), blockColour(i));
    QLinearGradient ramp(half, 0, size.width(), 0);
    ramp.setColorAt(0, Qt::black);
    ramp.setColorAt(1, Qt::white);
    p.fillRect(half, 0, size.width() - half, size.height(), ramp);
    return image;
}

// Mean absolute difference per channel over the whole picture.
double meanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                   std::abs(p.blue() - q.blue());
        }
    return sum / (3.0 * a.width() * a.height());
}

void writeGif(GifEncoder& gif, const std::vector<QImage>& pictures) {
    for (const QImage& p : pictures) gif.addToPalette(p);
    gif.beginFrames();
    for (const QImage& p : pictures) gif.append(p);
    gif.finish();
}

TEST(GifEncoder, FramesComeBackInOrderWithTheirSizeDelayAndEndlessLoop) {
    if (!mirvo::testing::haveFfmpegTools())
        GTEST_SKIP() << "ffmpeg and ffprobe are missing (scripts/setup installs them): nothing "
                        "to read the GIF back with";
    struct Case {
        QSize size;
        double fps;
        int frames;
        std::vector<int> delays;  // hundredths of a second: frame i starts at i / fps, rounded
        QImage::Format format;
    };
    const Case cases[] = {
        {{64, 36}, 12, 5, {8, 9, 8, 8, 9}, QImage::Format_ARGB32_Premultiplied},
        {{33, 17}, 15, 3, {7, 6, 7}, QImage::Format_RGB32},
        {{48, 48}, 25, 1, {4}, QImage::Format_ARGB32},
        {{20, 10}, 7, 2, {14, 15}, QImage::Format_RGB888},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        const auto file = dir.path() / "out.gif";
        std::vector<QImage> pictures;
        for (int i = 0; i < c.frames; ++i) pictures.push_back(picture(c.size, i, c.format));
        GifEncoder gif(file, c.fps);
        writeGif(gif, pictures);
        EXPECT_EQ(gif.size(), c.size);
        for (int i = 0; i < c.frames; ++i)
            EXPECT_EQ(gif.frameDelay(i), c.delays[static_cast<std::size_t>(i)]) << i;

        const auto probe = mirvo::testing::probeGif(file);
        EXPECT_EQ(probe.width, c.size.width());
        EXPECT_EQ(probe.height, c.size.height());
        EXPECT_EQ(probe.delays, c.delays);
        EXPECT_EQ(probe.loopCount, 0);

        const auto frames = mirvo::testing::gifFrames(file, c.size);
        ASSERT_EQ(frames.size(), pictures.size());
        for (int i = 0; i < c.frames; ++i) {
            const QColor block = frames[static_cast<std::size_t>(i)].pixelColor(2, 2);
            const QColor expected = blockColour(i);
            EXPECT_NEAR(block.red(), expected.red(), 6) << i;
            EXPECT_NEAR(block.green(), expected.green(), 6) << i;
            EXPECT_NEAR(block.blue(), expected.blue(), 6) << i;
            EXPECT_LT(meanDifference(frames[static_cast<std::size_t>(i)],
                                     pictures[static_cast<std::size_t>(i)]),
                      4)
                << i;
        }
    }
}

TEST(GifEncoder, DelaysAddUpToTheClipsLength) {
    // Ten seconds of frames at each rate: with every delay rounded alike, 15 fps played for
    // 10.5 s and 12 fps for 9.6 s.
    struct Case {
        double fps;
        int frames;
        int shortest, longest;  // hundredths: 100 / fps rounded down and up
    };
    const Case cases[] = {{12, 120, 8, 9}, {15, 150, 6, 7}, {24, 240, 4, 5}, {30, 300, 3, 4}};
    TempDir dir;
    const auto file = dir.path() / "out.gif";
    const std::vector<QImage> frames{picture({8, 4}, 0, QImage::Format_RGB32),
                                     picture({8, 4}, 1, QImage::Format_RGB32)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        GifEncoder gif(file, c.fps);
        for (const QImage& f : frames) gif.addToPalette(f);
        gif.beginFrames();
        // Alternating pictures, so that no frame repeats the one before.
        for (int i = 0; i < c.frames; ++i) gif.append(frames[static_cast<std::size_t>(i % 2)]);
        gif.finish();

        const std::vector<int> delays = mirvo::testing::gifFrameDelays(file);
        ASSERT_EQ(delays.size(), static_cast<std::size_t>(c.frames));
        int total = 0;
        for (std::size_t i = 0; i < delays.size(); ++i) {
            EXPECT_GE(delays[i], c.shortest) << i;
            EXPECT_LE(delays[i], c.longest) << i;
            // Never more than half a hundredth from where the frame belongs.
            EXPECT_LE(std::abs(total - 100.0 * static_cast<double>(i) / c.fps), 0.5) << i;
            total += delays[i];
        }
        EXPECT_NEAR(total, 100.0 * c.frames / c.fps, 1);
    }
}

TEST(GifEncoder, TranslucentPixelsKeepTheirColourAndLoseTheirTransparency) {
    if (!mirvo::testing::haveFfmpegTools())
        GTEST_SKIP() << "ffmpeg is missing (scripts/setup installs it): nothing to read the GIF "
                        "back with";
    TempDir dir;
    const auto file = dir.path() / "out.gif";
    for (const auto format : {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
        SCOPED_TRACE(format);
        QImage image(16, 8, format);
        image.fill(QColor(0, 0, 255, 128));
        GifEncoder gif(file, 10);
        writeGif(gif, {image});
        EXPECT_EQ(mirvo::testing::gifFrames(file, image.size()).at(0).pixelColor(4, 4),
                  QColor(0, 0, 255));
    }
}

TEST(GifEncoder, CreatesTheFileOnlyWhenTheFramesBegin) {
    TempDir dir;
    const QImage image = picture({16, 8}, 0, QImage::Format_RGB32);
    const auto file = dir.path() / "out.gif";
    GifEncoder gif(file, 12);
    gif.addToPalette(image);
    EXPECT_FALSE(std::filesystem::exists(file));
    gif.beginFrames();
    EXPECT_TRUE(std::filesystem::exists(file));

    const auto unreachable = dir.path() / "missing" / "out.gif";
    GifEncoder nowhere(unreachable, 12);
    nowhere.addToPalette(image);
    try {
        nowhere.beginFrames();
        ADD_FAILURE() << "a GIF was created in a missing folder";
    } catch (const MediaError& e) {
        EXPECT_NE(std::string(e.what()).find(unreachable.string()), std::string::npos) << e.what();
    }
}

TEST(GifEncoder, RefusesCallsOutOfTurnAndPicturesOfAnotherSize) {
    TempDir dir;
    const auto file = dir.path() / "out.gif";
    const QImage image = picture({16, 8}, 0, QImage::Format_RGB32);
    const QImage other = picture({8, 8}, 0, QImage::Format_RGB32);

    for (const double fps : {0.0, -12.0, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()})
        EXPECT_THROW(GifEncoder(file, fps), std::invalid_argument) << fps;

    GifEncoder gif(file, 12);
    EXPECT_THROW(gif.beginFrames(), std::logic_error);
    EXPECT_THROW(gif.append(image), std::logic_error);
    EXPECT_THROW(gif.addToPalette(QImage()), std::invalid_argument);
    gif.addToPalette(image);
    EXPECT_THROW(gif.addToPalette(other), std::invalid_argument);
    gif.beginFrames();
    EXPECT_THROW(gif.addToPalette(image), std::logic_error);
    EXPECT_THROW(gif.append(other), std::invalid_argument);
    gif.append(image);
    gif.finish();
    EXPECT_THROW(gif.append(image), std::logic_error);
}

}  // namespace
