#include "app/preview/ProxyStore.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <latch>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "capture/MasterFormat.h"
#include "capture/MasterMovieWriter.h"
#include "core/Error.h"
#include "core/tests/TempDir.h"
#include "core/tests/WaitUntil.h"
#include "platform/media/AacWriter.h"
#include "platform/media/MediaError.h"
#include "platform/media/VideoDecoder.h"
#include "platform/tests/SolidMovie.h"
#include "render/tests/fixtures/SyntheticBundle.h"

namespace {

// Every file and folder this process flushes to disk, in order. The program's own fsync stands in
// for the C library's, which it calls on.
std::mutex flushedLock;
std::vector<std::filesystem::path> flushed;

std::vector<std::filesystem::path> flushedFiles() {
    std::lock_guard guard(flushedLock);
    return flushed;
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    std::error_code unknown;
    const std::filesystem::path file =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), unknown);
    {
        std::lock_guard guard(flushedLock);
        flushed.push_back(unknown ? std::filesystem::path() : file);
    }
    return real(fd);
}

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::waitUntil;

using capture::kMasterTimeScale;

// ffprobe's JSON for `entries` of the first video stream of `file`; null when it cannot read it.
nlohmann::json probeVideo(const fs::path& file, const QString& entries) {
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", entries,
                              "-of", "json", QString::fromStdString(file.string())});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitStatus() != QProcess::NormalExit ||
        ffprobe.exitCode() != 0)
        return nullptr;
    return nlohmann::json::parse(ffprobe.readAllStandardOutput().toStdString());
}

bool haveFfprobe() {
    return !QStandardPaths::findExecutable("ffprobe").isEmpty();
}

// Every presentation time of the master's pictures, as ffprobe prints them.
std::vector<std::string> masterTimes(const fs::path& master) {
    const nlohmann::json probed = probeVideo(master, "packet=pts_time");
    std::vector<std::string> times;
    for (const auto& packet : probed.at("packets")) times.push_back(packet.at("pts_time"));
    return times;
}

QColor colourOfFrame(std::size_t i) {
    return QColor::fromHsv(int(i * 40) % 360, 200, 220);
}

// A master as capture writes it: ProRes (or the lighter master a slow machine gets) in fragments,
// times in 1/60000 s, and a picture only when the screen changed, so that the gaps between
// pictures differ.
void writeUnevenMaster(const fs::path& bundle, QSize size, const std::vector<double>& times,
                       const capture::MasterFormat& format = {}) {
    const platform::VideoEncoderSettings s =
        capture::masterEncoderSettings(format, size.width(), size.height());
    std::vector<testing::SolidFrame> frames;
    for (std::size_t i = 0; i < times.size(); ++i)
        frames.push_back({colourOfFrame(i), std::llround(times[i] * kMasterTimeScale)});
    fs::create_directories(bundle);
    testing::writeSolidMovie(bundle / "screen.mov", s, frames);
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> temporaryFilesIn(const fs::path& folder) {
    std::vector<std::string> names = namesIn(folder);
    std::erase_if(names, [](const std::string& n) { return !n.ends_with(".tmp.mp4"); });
    return names;
}

// Progress values as the build's thread reports them.
struct ProgressLog {
    std::mutex lock;
    std::vector<double> values;
    ProxyStore::Progress callback() {
        return [this](double v) {
            std::lock_guard guard(lock);
            values.push_back(v);
        };
    }
};

TEST(ProxyStore, SizeIsAtMost960WideWithEvenSides) {
    const struct {
        QSize master, proxy;
    } cases[] = {
        {{1920, 1080}, {960, 540}}, {{2880, 1800}, {960, 600}}, {{3024, 1964}, {960, 622}},
        {{801, 601}, {800, 600}},   {{640, 360}, {640, 360}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProxyStore::proxySize(c.master), c.proxy) << c.master.width();
}

struct MasterCase {
    const char* name;
    QSize master;
    QSize proxy;
    bool uneven;  // written as capture does, else a synthetic recording at a steady 30 fps
    capture::MasterFormat format = {};  // of an uneven master
};

void PrintTo(const MasterCase& c, std::ostream* out) {
    *out << c.name;
}

class ProxyBuild : public ::testing::TestWithParam<MasterCase> {};

// The proxy shows every picture of the master at the master's very time, each one a key frame
// that decodes on its own, at the proxy's size.
TEST_P(ProxyBuild, KeepsEveryMasterTimeAsAKeyFrame) {
    if (!haveFfprobe()) GTEST_SKIP() << "ffprobe is not installed (scripts/setup installs it)";
    const MasterCase& c = GetParam();
    TempDir dir;
    const fs::path bundle = dir.path() / "take.mirvo";
    if (c.uneven) {
        writeUnevenMaster(bundle, c.master,
                          {0, 1 / 60.0, 2 / 60.0, 5 / 60.0, 0.25, 0.2667, 1.5, 1.5167, 2.2},
                          c.format);
    } else {
        testing::BundleSpec spec;
        spec.width = c.master.width();
        spec.height = c.master.height();
        spec.duration = 1;
        testing::writeSyntheticBundle(bundle, spec);
    }

    ProgressLog progress;
    const fs::path proxy = ProxyStore::ensure(bundle, progress.callback());

    EXPECT_EQ(proxy, bundle / "proxy.mp4");
    EXPECT_TRUE(temporaryFilesIn(bundle).empty());
    const nlohmann::json probed =
        probeVideo(proxy, "stream=codec_name,width,height:frame=pts_time,key_frame,pict_type");
    ASSERT_FALSE(probed.is_null());
    const auto& stream = probed.at("streams").at(0);
    EXPECT_EQ(stream.at("codec_name"), "h264");
    EXPECT_EQ(QSize(stream.at("width"), stream.at("height")), c.proxy);
    std::vector<std::string> times;
    for (const auto& frame : probed.at("frames")) {
        times.push_back(frame.at("pts_time"));
        EXPECT_EQ(frame.at("key_frame"), 1) << frame.at("pts_time");
        EXPECT_EQ(frame.at("pict_type"), "I") << frame.at("pts_time");
    }
    EXPECT_EQ(times, masterTimes(bundle / "screen.mov"));

    // One report a frame, rising with its time and never past 1.
    ASSERT_EQ(progress.values.size(), times.size());
    EXPECT_TRUE(std::is_sorted(progress.values.begin(), progress.values.end()));
    EXPECT_GT(progress.values.back(), 0.5);
    EXPECT_LE(progress.values.back(), 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Masters, ProxyBuild,
    ::testing::Values(MasterCase{"SyntheticFullHd", {1920, 1080}, {960, 540}, false},
                      MasterCase{"UnevenOddSized", {801, 601}, {800, 600}, true},
                      MasterCase{"LighterMaster",
                                 {1280, 720},
                                 {960, 540},
                                 true,
                                 {capture::MasterFormat::Codec::h264, 30}}),
    [](const auto& info) { return std::string(info.param.name); });

// The shrunk pictures keep the master's colours, in either master format: the same matrix and
// range on both sides.
TEST(ProxyStore, ProxyKeepsTheMasterColours) {
    const std::vector<double> times = {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
    for (const capture::MasterFormat& format :
         {capture::MasterFormat{}, capture::MasterFormat{capture::MasterFormat::Codec::h264, 30}}) {
        SCOPED_TRACE(format.codec == capture::MasterFormat::Codec::h264 ? "H.264" : "ProRes");
        TempDir dir;
        const fs::path bundle = dir.path() / "take.mirvo";
        writeUnevenMaster(bundle, {1280, 720}, times, format);

        platform::VideoDecoder proxy(ProxyStore::ensure(bundle));
        EXPECT_EQ(proxy.size(), QSize(960, 540));
        for (std::size_t i = 0; i < times.size(); ++i) {
            const std::optional<platform::DecodedFrame> frame = proxy.next();
            ASSERT_TRUE(frame) << i;
            EXPECT_NEAR(frame->time, times[i], 1e-9);
            EXPECT_LE(testing::maxDifference(frame->image, colourOfFrame(i)), 4) << i;
        }
        EXPECT_FALSE(proxy.next());
    }
}

// A proxy that reads is used as it is: no build and no progress, even without a master.
TEST(ProxyStore, AReadableProxyIsReturnedAsItIsWithoutProgress) {
    TempDir dir;
    const fs::path bundle = dir.path() / "take.mirvo";
    writeUnevenMaster(bundle, {64, 48}, {0, 0.5, 1});
    const fs::path proxy = ProxyStore::ensure(bundle);
    fs::remove(bundle / "screen.mov");
    const auto built = fs::last_write_time(proxy);
    ProgressLog progress;
    EXPECT_EQ(ProxyStore::ensure(bundle, progress.callback()), proxy);
    EXPECT_TRUE(progress.values.empty());
    EXPECT_EQ(fs::last_write_time(proxy), built);
    EXPECT_EQ(namesIn(bundle), std::vector<std::string>{"proxy.mp4"});
}

// A proxy cut short by a crash, or damaged, would show a black preview for good: it is built
// again, and when it cannot be, it goes.
TEST(ProxyStore, AProxyThatDoesNotReadToItsEndIsBuiltAgain) {
    const struct {
        const char* name;
        void (*spoil)(const fs::path& proxy);
    } cases[] = {
        {"no movie", [](const fs::path& p) { std::ofstream(p) << "not a movie"; }},
        {"empty", [](const fs::path& p) { fs::resize_file(p, 0); }},
        {"cut short", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path bundle = dir.path() / "take.mirvo";
        writeUnevenMaster(bundle, {64, 48}, {0, 0.5, 1});
        const fs::path proxy = ProxyStore::ensure(bundle);
        c.spoil(proxy);

        ProgressLog progress;
        EXPECT_EQ(ProxyStore::ensure(bundle, progress.callback()), proxy);
        EXPECT_EQ(progress.values.size(), 3u);
        platform::VideoDecoder decoder(proxy);
        int pictures = 0;
        while (decoder.next()) ++pictures;
        EXPECT_EQ(pictures, 3);

        c.spoil(proxy);
        fs::remove(bundle / "screen.mov");
        EXPECT_THROW(ProxyStore::ensure(bundle), platform::MediaError);
        EXPECT_FALSE(fs::exists(proxy));
    }
}

// The proxy reaches the disk before it takes its name, and so does the name: a power cut must not
// leave a "proxy.mp4" that reads as nothing.
TEST(ProxyStore, TheBuiltProxyIsFlushedToDiskBeforeAndAfterItsRename) {
    TempDir dir;
    const fs::path bundle = dir.path() / "take.mirvo";
    writeUnevenMaster(bundle, {64, 48}, {0, 0.5, 1});
    const fs::path folder = fs::canonical(bundle);
    const std::vector<fs::path> before = flushedFiles();
    ProxyStore::ensure(bundle);
    std::vector<fs::path> flushed = flushedFiles();
    flushed.erase(flushed.begin(), flushed.begin() + static_cast<std::ptrdiff_t>(before.size()));
    const auto temporary = std::find_if(flushed.begin(), flushed.end(), [&](const fs::path& f) {
        return f.parent_path() == folder && f.filename().string().ends_with(".tmp.mp4");
    });
    ASSERT_NE(temporary, flushed.end()) << "the proxy was not flushed before its rename";
    EXPECT_NE(std::find(temporary, flushed.end(), folder), flushed.end())
        << "the folder was not flushed after the rename";
}

// A recording from someone else whose "proxy.mp4" is a link leading nowhere: the build replaces
// the link with the bundle's own proxy and makes nothing where it led.
TEST(ProxyStore, ADanglingLinkIsReplacedNotFollowed) {
    TempDir dir;
    const fs::path bundle = dir.path() / "take.mirvo";
    writeUnevenMaster(bundle, QSize(64, 36), {0, 0.1});
    fs::create_directories(dir.path() / "documents");
    fs::create_symlink(dir.path() / "documents" / "movie.mp4", bundle / "proxy.mp4");
    EXPECT_EQ(ProxyStore::ensure(bundle), bundle / "proxy.mp4");
    EXPECT_FALSE(fs::is_symlink(bundle / "proxy.mp4"));
    EXPECT_TRUE(fs::is_regular_file(bundle / "proxy.mp4"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "documents"));
}

// A second caller while the build runs joins it: one build, one file, and the progress only for
// the caller that started it.
TEST(ProxyStore, ConcurrentCallersShareOneBuild) {
    TempDir dir;
    const fs::path bundle = dir.path() / "take.mirvo";
    testing::BundleSpec spec;
    spec.width = 1280;
    spec.height = 720;
    spec.duration = 1;
    testing::writeSyntheticBundle(bundle, spec);

    // The first caller's build holds its first report until the second caller is on its way in,
    // so that the second asks while the build runs and still has nearly all its frames to go.
    std::latch buildRunning(1);
    std::latch secondAsking(1);
    std::atomic<int> firstReports = 0;
    std::atomic<int> secondReports = 0;
    std::optional<fs::path> firstProxy;
    std::optional<fs::path> secondProxy;
    std::thread first([&] {
        firstProxy = ProxyStore::ensure(bundle, [&](double) {
            if (firstReports++ > 0) return;
            buildRunning.count_down();
            secondAsking.wait();
        });
    });
    buildRunning.wait();
    std::thread second([&] {
        secondAsking.count_down();
        secondProxy = ProxyStore::ensure(bundle, [&](double) { ++secondReports; });
    });
    first.join();
    second.join();

    ASSERT_TRUE(firstProxy && secondProxy);
    EXPECT_EQ(*firstProxy, *secondProxy);
    EXPECT_EQ(firstReports, 30);
    EXPECT_EQ(secondReports, 0);
    EXPECT_TRUE(temporaryFilesIn(bundle).empty());
}

// Quitting stops the wait at once, even while the build is stuck in a frame; the build nobody waits
// for then stops at its next frame and leaves no file, and the next call builds the proxy whole.
TEST(ProxyStore, ACallerThatStopsWaitingLeavesAndTheBuildStopsWithoutAFile) {
    TempDir dir;
    const fs::path bundle = dir.path() / "take.mirvo";
    testing::BundleSpec spec;
    spec.width = 640;
    spec.height = 360;
    spec.duration = 1;
    testing::writeSyntheticBundle(bundle, spec);

    // The build's first report holds it until the test lets it go: a build as slow as it gets.
    std::latch buildRunning(1), release(1);
    std::atomic<int> reports = 0;
    std::stop_source quit;
    std::exception_ptr failure;
    std::thread caller([&] {
        try {
            ProxyStore::ensure(
                bundle,
                [&](double) {
                    if (reports++ > 0) return;
                    buildRunning.count_down();
                    release.wait();
                },
                quit.get_token());
        } catch (...) {
            failure = std::current_exception();
        }
    });
    buildRunning.wait();
    quit.request_stop();
    caller.join();  // returns while the build is still held
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ProxyStore::kStopped);
    }
    release.count_down();
    // The build notices at its next frame, takes its temporary file with it, and reports no more.
    EXPECT_TRUE(waitUntil([&] { return temporaryFilesIn(bundle).empty(); }));
    EXPECT_FALSE(fs::exists(bundle / "proxy.mp4"));
    EXPECT_EQ(reports, 1);

    ProgressLog log;
    EXPECT_EQ(ProxyStore::ensure(bundle, log.callback()), bundle / "proxy.mp4");
    EXPECT_EQ(log.values.size(), 30u);  // a report for every frame: a whole build
    EXPECT_EQ(reports, 1);
}

// Failures name their cause, leave no temporary file and no proxy, and the next call builds
// again.
TEST(ProxyStore, FailedBuildsLeaveNothingAndAreTriedAgain) {
    const struct {
        const char* name;
        void (*writeMaster)(const fs::path& bundle);
        std::optional<int> code;  // a mirvo::Error, else the media layer's own error
    } cases[] = {
        {"no master", [](const fs::path&) {}, std::nullopt},
        {"audio only",
         [](const fs::path& bundle) {
             const std::vector<float> silence(4800, 0.0f);
             const std::span<const float> channel(silence);
             platform::writeAacFile(bundle / "screen.mov", std::span(&channel, 1), 48000, 64000);
         },
         ProxyStore::kNoVideoTrack},
        {"no picture decodes",
         [](const fs::path& bundle) {
             writeUnevenMaster(bundle, {64, 48}, {0, 0.1, 0.2});
             testing::spoilProResFrames(bundle / "screen.mov", 0);
         },
         ProxyStore::kNoFrameWritten},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path bundle = dir.path() / "take.mirvo";
        fs::create_directories(bundle);
        c.writeMaster(bundle);
        ProgressLog progress;
        try {
            ProxyStore::ensure(bundle, progress.callback());
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::optional(e.code()), c.code);
            EXPECT_FALSE(e.description().has_value());
        } catch (const platform::MediaError& e) {
            EXPECT_EQ(c.code, std::nullopt) << e.what();
            EXPECT_NE(std::string(e.what()).find("screen.mov"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(progress.values.empty());
        EXPECT_TRUE(temporaryFilesIn(bundle).empty());
        EXPECT_FALSE(fs::exists(bundle / "proxy.mp4"));

        // The failed build is forgotten: with a readable master the next call builds.
        writeUnevenMaster(bundle, {64, 48}, {0, 0.5, 1});
        EXPECT_EQ(ProxyStore::ensure(bundle, progress.callback()), bundle / "proxy.mp4");
        EXPECT_EQ(progress.values.size(), 3u);
    }
}

// A build first deletes the temporary files that no build can still be writing: the plain
// "proxy.tmp.mp4" at once, the others once an hour old. Nothing else is touched.
TEST(ProxyStore, BuildSweepsStaleTemporaryFiles) {
    using std::chrono::seconds;
    const struct {
        const char* name;
        seconds age;
        bool kept;
    } cases[] = {
        {"proxy.tmp.mp4", seconds(0), false},
        {"proxy-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.tmp.mp4", seconds(600), true},
        {"proxy-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F1.tmp.mp4", seconds(3590), true},
        {"proxy-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F2.tmp.mp4", seconds(3700), false},
        {"proxy-old.tmp.mp4", seconds(7200), false},
        {"proxy-old.tmp.mp4.part", seconds(7200), true},
        {"export.tmp.mp4", seconds(7200), true},
        {"screen.mov.tmp.mp4", seconds(7200), true},
    };
    TempDir dir;
    const fs::path bundle = dir.path() / "take.mirvo";
    fs::create_directories(bundle / "old");
    const auto now = fs::file_time_type::clock::now();
    std::vector<std::string> kept = {"old"};
    for (const auto& c : cases) {
        std::ofstream(bundle / c.name) << "x";
        fs::last_write_time(bundle / c.name, now - c.age);
        if (c.kept) kept.push_back(c.name);
    }
    // The sweep stays out of sub-folders.
    std::ofstream(bundle / "old" / "proxy.tmp.mp4") << "x";

    // There is no master, so the build stops right after its sweep.
    EXPECT_THROW(ProxyStore::ensure(bundle), platform::MediaError);

    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(namesIn(bundle), kept);
    EXPECT_TRUE(fs::exists(bundle / "old" / "proxy.tmp.mp4"));
}

}  // namespace
}  // namespace mirvo::app
