#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/tests/TempDir.h"
#include "platform/media/FrameGrabber.h"
#include "platform/media/VideoEncoder.h"
#include "platform/tests/MediaTools.h"

// The grabber as the preview reads its movies: exactly from an all-intra proxy, near a time and
// scaled down from a movie of key and predicted frames, and scaled down for a filmstrip.
namespace mirvo::platform {
namespace {

using testing::TempDir;

// Each picture carries its number in four grey bars, a base-4 digit each, which survive lossy
// coding and scaling.
QImage numbered(int number, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    for (int d = 0; d < 4; ++d) {
        const int level = (number >> (2 * d)) & 3;
        const int x0 = d * size.width() / 4, x1 = (d + 1) * size.width() / 4;
        p.fillRect(x0, 0, x1 - x0, size.height(),
                   QColor::fromRgb(level * 85, level * 85, level * 85));
    }
    return image;
}

int numberOf(const QImage& image) {
    int number = 0;
    for (int d = 0; d < 4; ++d) {
        const int x = (2 * d + 1) * image.width() / 8;
        const int grey = qGray(image.pixel(x, image.height() / 2));
        number |= std::clamp(static_cast<int>(std::lround(grey / 85.0)), 0, 3) << (2 * d);
    }
    return number;
}

std::optional<int> numberAt(FrameGrabber& grabber, double t) {
    const std::optional<QImage> picture = grabber.frameAt(t);
    if (!picture) return std::nullopt;
    EXPECT_EQ(picture->size(), grabber.pictureSize());
    return numberOf(*picture);
}

// A ProRes movie (the recording master's codec) whose picture k shows from ticks[k] / 600 s.
void writeNumberedMaster(const std::filesystem::path& file, QSize size,
                         const std::vector<std::int64_t>& ticks) {
    VideoEncoderSettings settings;
    settings.codec = VideoEncoderSettings::Codec::proresLT;
    settings.width = size.width();
    settings.height = size.height();
    settings.fps = 60;
    settings.timeScale = 600;
    VideoEncoder encoder(file, settings);
    for (std::size_t k = 0; k < ticks.size(); ++k)
        encoder.append(numbered(static_cast<int>(k), size), ticks[k]);
    encoder.finish();
}

// Re-encodes a movie as H.264 with the given x264 options, keeping every picture's time.
void transcode(const std::filesystem::path& from, const std::filesystem::path& to,
               const std::string& options) {
    ASSERT_TRUE(testing::runCommand("ffmpeg -v error -y -i " + testing::shellQuoted(from.string()) +
                                    " -vsync passthrough -c:v libx264 -pix_fmt yuv420p " + options +
                                    " " + testing::shellQuoted(to.string()) + " 2>&1"))
        << "ffmpeg could not make " << to;
}

// The number of the picture shown at `t`: the last one starting at or before it.
int shownAt(const std::vector<std::int64_t>& ticks, double t) {
    int k = 0;
    for (std::size_t i = 0; i < ticks.size(); ++i)
        if (ticks[i] / 600.0 <= t + 1e-9) k = static_cast<int>(i);
    return k;
}

TEST(FrameReading, StandAloneFramesAreReadExactlyDecodingOnlyTheFrameAskedFor) {
    // 60 pictures a second with a few left out, as a capture skips unchanged screens.
    std::vector<std::int64_t> ticks;
    for (std::int64_t i = 0; i < 120; ++i)
        if (i % 7 != 3) ticks.push_back(i * 10);
    TempDir dir;
    const auto master = dir.path() / "screen.mov";
    writeNumberedMaster(master, {64, 48}, ticks);
    std::vector<std::filesystem::path> movies = {master};
    if (testing::haveMediaTools()) {
        // The preview's proxy: H.264, every frame a key frame, no B-frames, in MP4.
        movies.push_back(dir.path() / "proxy.mp4");
        transcode(master, movies.back(), "-g 1 -bf 0");
    }
    for (const auto& movie : movies) {
        SCOPED_TRACE(movie.filename().string());
        FrameGrabber grabber(movie);
        // Playing: every 1/30 s, two frames of the movie on each time.
        int distinct = 0;
        std::optional<int> last;
        for (int j = 0; j < 60; ++j) {
            const double t = j / 30.0;
            const std::optional<int> n = numberAt(grabber, t);
            EXPECT_EQ(n, shownAt(ticks, t)) << "t = " << t;
            if (n != last) ++distinct;
            last = n;
        }
        EXPECT_EQ(grabber.work().seeks, 1) << "only the first request seeks";
        EXPECT_EQ(grabber.work().decodedFrames, distinct) << "no frame decoded that is not shown";

        const struct {
            const char* what;
            double t;
            int seeks;    // added by the request
            int decoded;  // added by the request
        } jumps[] = {
            {"the same time again", 59 / 30.0, 0, 0},
            {"back a frame", 59 / 30.0 - 1 / 60.0, 1, 1},
            {"back to the start", 0.2, 1, 1},
            {"a frame on", 0.2 + 1 / 60.0, 0, 1},
            {"far ahead", 1.9, 1, 1},
        };
        for (const auto& j : jumps) {
            const FrameGrabber::Work before = grabber.work();
            EXPECT_EQ(numberAt(grabber, j.t), shownAt(ticks, j.t)) << j.what;
            EXPECT_EQ(grabber.work().seeks - before.seeks, j.seeks) << j.what;
            EXPECT_EQ(grabber.work().decodedFrames - before.decodedFrames, j.decoded) << j.what;
        }
    }
}

TEST(FrameReading, ANearReaderOnKeyAndPredictedFramesAnswersWithinItsTolerance) {
    if (!testing::haveMediaTools()) GTEST_SKIP() << "ffmpeg is not installed";
    // A camera movie: 30 pictures a second for 3 s, a key frame each second, B-frames.
    std::vector<std::int64_t> ticks;
    for (std::int64_t i = 0; i < 90; ++i) ticks.push_back(i * 20);
    TempDir dir;
    const auto master = dir.path() / "camera.mov";
    writeNumberedMaster(master, {96, 54}, ticks);
    const auto webcam = dir.path() / "webcam.mov";
    transcode(master, webcam, "-g 30 -keyint_min 30 -sc_threshold 0 -bf 2");
    const FrameGrabberOptions near{0.3, {640, 640}};

    {
        SCOPED_TRACE("playing");
        FrameGrabber grabber(webcam, near);
        for (int j = 0; j < 90; ++j) EXPECT_EQ(numberAt(grabber, j / 30.0), j);
        EXPECT_EQ(grabber.work().seeks, 1);
        EXPECT_LE(grabber.work().decodedFrames, 90) << "each frame decoded once";
    }
    const struct {
        const char* what;
        std::vector<double> before;  // asked first, from a new reader
        double t;
        std::optional<int> expected;
        int mostDecoded;  // by the last request
    } cases[] = {
        {"a key frame 0.2 s later answers a jump", {}, 1.8, 60, 2},
        {"with none in reach, the frames from the key frame before", {}, 1.5, 45, 20},
        {"the frame held answers 0.1 s before it", {1.8}, 1.9, 60, 0},
        {"decoding on reaches the exact frame again", {1.8, 1.9}, 2.05, 61, 2},
        {"a frame held 0.2 s later answers a step back", {2.5}, 2.3, 75, 0},
        {"a frame 0.4 s later does not", {2.5}, 2.1, 63, 20},
        {"0.29 s before the first frame", {}, -0.29, 0, 2},
        {"0.31 s before the first frame", {}, -0.31, std::nullopt, 2},
        {"0.29 s after the last frame's end", {}, 3.29, 89, 40},
        {"0.31 s after the last frame's end", {}, 3.31, std::nullopt, 40},
    };
    for (const auto& c : cases) {
        FrameGrabber grabber(webcam, near);
        for (double t : c.before) numberAt(grabber, t);
        const FrameGrabber::Work before = grabber.work();
        EXPECT_EQ(numberAt(grabber, c.t), c.expected) << c.what;
        EXPECT_LE(grabber.work().decodedFrames - before.decodedFrames, c.mostDecoded) << c.what;
    }
}

TEST(FrameReading, PicturesFitTheLargestSizeTheirShapeKept) {
    const struct {
        QSize stored;
        QSize largest;
        QSize expected;
    } cases[] = {
        {{1280, 720}, {640, 640}, {640, 360}},  // the webcam bubble's frames
        {{720, 1280}, {640, 640}, {360, 640}},
        {{320, 240}, {640, 640}, {320, 240}},  // never enlarged
        {{1920, 1080}, {0, 120}, {213, 120}},  // filmstrip frames: 120 high, any width
        {{802, 602}, {0, 120}, {160, 120}},
        {{320, 240}, {}, {320, 240}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const auto file = dir.path() / "movie.mov";
        writeNumberedMaster(file, c.stored, {0, 20});
        FrameGrabber grabber(file, {0, c.largest});
        EXPECT_EQ(grabber.size(), c.stored);
        EXPECT_EQ(grabber.pictureSize(), c.expected)
            << c.stored.width() << "x" << c.stored.height();
        EXPECT_EQ(numberAt(grabber, 0.04), 1);
    }
}

TEST(FrameReading, FilmstripFramesComeFromTheMasterWithinTheirTolerance) {
    // A master that shows its second picture for two seconds, a still screen not written again.
    const std::vector<std::int64_t> ticks = {0, 600, 1800, 1820};
    TempDir dir;
    const auto master = dir.path() / "screen.mov";
    writeNumberedMaster(master, {320, 180}, ticks);
    FrameGrabber grabber(master, {0.2, {0, 120}});
    ASSERT_EQ(grabber.pictureSize(), QSize(213, 120));
    const double end = 1830 / 600.0;  // the last picture shows for one frame at the nominal rate
    const struct {
        double t;
        std::optional<int> expected;
    } cases[] = {
        {-0.25, std::nullopt},
        {-0.15, 0},
        {0.5, 0},
        {2.0, 1},
        {3.02, 2},
        {3.04, 3},
        {end + 0.15, 3},
        {end + 0.25, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(numberAt(grabber, c.t), c.expected) << "t = " << c.t;
}

}  // namespace
}  // namespace mirvo::platform
