#include "render/GIFExporter.h"

#include <gtest/gtest.h>

#include <QColor>
#include <climits>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/FileIO.h"
#include "core/tests/TempDir.h"
#include "platform/tests/GifProbe.h"

namespace {

using namespace mirvo;
using mirvo::testing::quotedForShell;
using mirvo::testing::runFfmpeg;
using mirvo::testing::TempDir;

constexpr const char* kNoTools =
    "ffmpeg and ffprobe are missing (scripts/setup installs them): nothing to make the videos "
    "with or to read the GIF back";

// A small H.264 video from an ffmpeg filter source ("testsrc=s=64x36:r=60:d=10").
void makeVideo(const std::filesystem::path& file, const std::string& source,
               const std::string& options = {}) {
    runFfmpeg("-f lavfi -i " + quotedForShell(source) + " " + options +
              " -c:v libx264 -preset ultrafast -pix_fmt yuv420p " + quotedForShell(file));
}

std::set<std::string> filesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

const std::string kOlder = "an older GIF";

TEST(GIFExporter, ReplacesTheFileWithFramesOnTheClockScaledDownLoopingForEver) {
    if (!mirvo::testing::haveFfmpegTools()) GTEST_SKIP() << kNoTools;
    struct Case {
        const char* source;
        double fps;
        double maxWidth;
        int frames;
        QSize size;
        int length;  // hundredths of a second, all the delays together
    };
    const Case cases[] = {
        // One frame in five of a steady 60 fps source, 1/12 s apart: delays of 0.08 and 0.09 s
        // that keep each frame within half a hundredth of its time.
        {"testsrc=s=64x36:r=60:d=10", 12, 960, 120, {64, 36}, 1000},
        {"testsrc=s=1920x1080:r=10:d=0.3", 12, 960, 3, {960, 540}, 25},
        {"testsrc=s=640x360:r=10:d=0.3", 12, 960, 3, {640, 360}, 25},
        {"testsrc=s=100x60:r=10:d=0.3", 10, 50, 3, {50, 30}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        TempDir dir;
        const auto video = dir.path() / "video.mp4";
        const auto gif = dir.path() / "video.gif";
        makeVideo(video, c.source);
        std::ofstream(gif) << kOlder;

        GIFExporter::exportGif(video, gif, c.fps, c.maxWidth);

        const auto probe = mirvo::testing::probeGif(gif);
        EXPECT_EQ(QSize(probe.width, probe.height), c.size);
        EXPECT_EQ(probe.delays.size(), static_cast<std::size_t>(c.frames));
        EXPECT_EQ(std::accumulate(probe.delays.begin(), probe.delays.end(), 0), c.length);
        EXPECT_EQ(probe.loopCount, 0);
        EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"video.mp4", "video.gif"}));
    }
}

// Frame n of the clock videos: its number in red and green steps far apart.
QColor numbered(int n) {
    return QColor(60 * (n % 5), 50 * (n / 5), 128);
}

int numberOf(QColor colour) {
    int best = 0, bestDistance = INT_MAX;
    for (int n = 0; n < 25; ++n) {
        const QColor c = numbered(n);
        const int d = (c.red() - colour.red()) * (c.red() - colour.red()) +
                      (c.green() - colour.green()) * (c.green() - colour.green());
        if (d < bestDistance) {
            best = n;
            bestDistance = d;
        }
    }
    return best;
}

TEST(GIFExporter, TakesTheFirstFrameAtOrAfterTheClockAndCatchesUpAfterALateStart) {
    if (!mirvo::testing::haveFfmpegTools()) GTEST_SKIP() << kNoTools;
    struct Case {
        int rate;      // of the source, which lasts one second
        double start;  // time of its first frame
        std::vector<int> taken;
    };
    const Case cases[] = {
        // Frame n is at n / 25 s; the clock at k / 12 s takes the first at or after it.
        {25, 0, {0, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23}},
        // Until the clock reaches 0.52 s every frame is taken; from frame 13 (1.06 s, the clock
        // at 1.083 s) on, every other one.
        {24, 0.52, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        TempDir dir;
        // Matroska keeps the first frame's time as given.
        const auto video = dir.path() / "video.mkv";
        const auto gif = dir.path() / "video.gif";
        makeVideo(video,
                  "nullsrc=s=32x18:r=" + std::to_string(c.rate) +
                      ":d=1,format=gbrp,geq=r='60*mod(N,5)':g='50*floor(N/5)':b=128",
                  "-output_ts_offset " + std::to_string(c.start));

        GIFExporter::exportGif(video, gif, 12, 960);

        std::vector<int> taken;
        for (const QImage& frame : mirvo::testing::gifFrames(gif, {32, 18}))
            taken.push_back(numberOf(frame.pixelColor(16, 9)));
        EXPECT_EQ(taken, c.taken);
    }
}

TEST(GIFExporter, FailuresLeaveAnOlderFileAsItWasAndNoPartialFile) {
    if (!mirvo::testing::haveFfmpegTools()) GTEST_SKIP() << kNoTools;
    TempDir dir;
    const auto good = dir.path() / "good.mp4";
    makeVideo(good, "testsrc=s=64x36:r=10:d=0.5");
    const auto sound = dir.path() / "sound.m4a";
    runFfmpeg("-f lavfi -i sine=d=0.3 -c:a aac " + quotedForShell(sound));
    // A fragmented MP4 declares its streams before any sample, so it may hold none.
    const auto empty = dir.path() / "empty.mp4";
    runFfmpeg("-i " + quotedForShell(good) + " -c copy -frames:v 0 -movflags " +
              "frag_keyframe+empty_moov " + quotedForShell(empty));
    const auto words = dir.path() / "words.mp4";
    std::ofstream(words) << "not a video at all\n";

    struct Case {
        std::filesystem::path video;
        std::filesystem::path gif;
        int code;                 // 0: the platform's own error
        std::string description;  // how it begins
    };
    const Case cases[] = {
        {sound, dir.path() / "out.gif", 30, "no video track in " + sound.string()},
        {empty, dir.path() / "out.gif", 34, "no frames to export"},
        {words, dir.path() / "out.gif", 0, ""},
        {good, dir.path() / "missing" / "out.gif", 32, "could not create the GIF (create "},
    };
    const std::set<std::string> before = {"good.mp4", "sound.m4a", "empty.mp4", "words.mp4",
                                          "out.gif"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.video.filename().string() + " to " + c.gif.string());
        const bool older = std::filesystem::exists(c.gif.parent_path());
        if (older) std::ofstream(c.gif) << kOlder;
        try {
            GIFExporter::exportGif(c.video, c.gif, 12, 960);
            ADD_FAILURE() << "exported";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), c.code) << e.what();
            ASSERT_TRUE(e.description());
            EXPECT_EQ(e.description()->rfind(c.description, 0), 0u) << *e.description();
        } catch (const std::exception& e) {
            EXPECT_EQ(c.code, 0) << e.what();
        }
        if (older) {
            EXPECT_EQ(readFile(c.gif), kOlder);
        }
        EXPECT_EQ(filesIn(dir.path()), before);
    }
}

}  // namespace
