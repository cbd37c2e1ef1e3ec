#include "render/OfflineExporter.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <fstream>
#include <set>

#include "core/Error.h"
#include "core/FileIO.h"
#include "core/tests/TempDir.h"
#include "fixtures/SyntheticBundle.h"
#include "planner/EditPlanner.h"
#include "platform/media/VideoDecoder.h"
#include "platform/tests/WavWriter.h"
#include "render/FrameCompositor.h"

namespace {

using namespace mirvo;
using mirvo::testing::TempDir;

TEST(OfflineExporter, FrameCountsBitRatesAndFileNames) {
    EditPlan plan;
    plan.output = {1920, 1080, 60};
    plan.timeRemap = {{0, 10, 1}};
    plan.titleCard = TextCard{"T", std::nullopt, 2.2, "classic", "#7C6CFF"};
    plan.endCard = plan.titleCard;
    const auto counts = OfflineExporter::frameCounts(plan);
    EXPECT_EQ(counts, (OfflineExporter::FrameCounts{132, 600, 132}));
    EXPECT_EQ(counts.total(), 864);

    plan.timeRemap = {{0, 0.99 / 60, 1}};  // less than one frame of content: cards only
    EXPECT_EQ(OfflineExporter::frameCounts(plan).content, 0);
    // Ten seconds played slowly sum to a hair under 10 on the curve: still 600 frames.
    plan.timeRemap = {{0, 2, 0.2}};
    EXPECT_EQ(OfflineExporter::frameCounts(plan).content, 600);

    struct Rate {
        OutputSpec output;
        std::int64_t bits;
    };
    for (const Rate& r : {Rate{{1920, 1080, 60}, 14929920}, Rate{{1920, 1080, 30}, 7464960},
                          Rate{{3840, 2160, 60}, 59719680}})
        EXPECT_EQ(OfflineExporter::bitRate(r.output), r.bits);

    const auto [video, sound] = OfflineExporter::intermediates("/out/Demo.mp4");
    EXPECT_EQ(video, "/out/Demo.video.mp4");
    EXPECT_EQ(sound, "/out/Demo.soundtrack.m4a");

    EditPlan quiet;
    EXPECT_FALSE(OfflineExporter::needsSoundtrack(quiet));
    quiet.sfx = {{1, "click", 1}};
    EXPECT_TRUE(OfflineExporter::needsSoundtrack(quiet));
}

// A small recording and a plan over it: wide camera, the recorded pointer, one click cue.
struct Fixture {
    TempDir dir;
    SessionBundle bundle;
    EditPlan plan;
    explicit Fixture(bool withSound) {
        mirvo::testing::BundleSpec spec;
        spec.width = 320;
        spec.height = 180;
        spec.fps = 30;
        spec.duration = 2;
        bundle = mirvo::testing::writeSyntheticBundle(dir.path() / "rec.mirvo", spec);
        plan.output = {320, 180, 30};
        plan.timeRemap = {{0, 2, 1}};
        plan.camera = {{0, {160, 90}, 1}};
        for (const InputEvent& e : bundle.events) {
            if (e.kind == EventKind::move) plan.cursor.push_back({e.t, e.pos, "arrow"});
            if (e.kind == EventKind::click) plan.clicks.push_back({e.t, e.pos});
        }
        if (withSound) plan.sfx = {{1.0, "click", 1}};
    }
};

std::set<std::string> filesIn(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) names.insert(e.path().filename().string());
    return names;
}

std::string probe(const std::filesystem::path& file) {
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-show_streams", "-count_frames", "-of", "json",
                              QString::fromStdString(file.string())});
    if (!ffprobe.waitForFinished(30000)) return {};
    return ffprobe.readAllStandardOutput().toStdString();
}

TEST(OfflineExporter, WritesTheMovieWithCardsAroundTheRecording) {
    Fixture f(false);
    f.plan.titleCard = TextCard{"Title", std::nullopt, 0.5, "classic", "#7C6CFF"};
    f.plan.endCard = TextCard{"The end", std::nullopt, 0.5, "pill", "#7C6CFF"};
    const auto out = f.dir.path() / "Demo.mp4";
    std::vector<OfflineExporter::Progress> reports;
    OfflineExporter(f.bundle, f.plan).exportTo(out, [&](const auto& p) { reports.push_back(p); });

    ASSERT_EQ(reports.size(), 15u + 60u + 15u);
    EXPECT_EQ(reports.front(), (OfflineExporter::Progress{1, 90}));
    EXPECT_EQ(reports.back(), (OfflineExporter::Progress{90, 90}));
    EXPECT_EQ(filesIn(f.dir.path()), std::set<std::string>{"Demo.mp4"});

    platform::VideoDecoder decoder(out);
    EXPECT_EQ(decoder.size(), QSize(320, 180));
    std::vector<QImage> frames;
    while (auto frame = decoder.next()) frames.push_back(frame->image);
    ASSERT_EQ(frames.size(), 90u);
    // Cards first and last: their first and last frames are the plain background.
    FrameCompositor compositor(f.plan.output, f.plan.style, {320, 180});
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
               std::abs(a.blue() - b.blue()) < 12;
    };
    EXPECT_TRUE(
        near(frames.front().pixelColor(160, 90), compositor.background().pixelColor(160, 90)));
    EXPECT_TRUE(
        near(frames.back().pixelColor(160, 90), compositor.background().pixelColor(160, 90)));

    // A content frame shows the pointer sprite where the interpolation puts it: the arrow's dark
    // body just below and right of its tip.
    const double t = 0.5;  // output time of content frame 15
    const auto pointer = OfflineExporter::interpolate(f.plan.cursor, t);
    ASSERT_TRUE(pointer);
    const auto card = compositor.card({{160, 90}, 1});
    const Vec2 tip = card.toOutput(pointer->first);
    const QColor body = frames[15 + 15].pixelColor(int(tip.x + 2), int(tip.y + 5));
    EXPECT_LT(body.lightness(), 90) << tip.x << "," << tip.y;

    const std::string streams = probe(out);
    if (streams.empty()) GTEST_SKIP() << "ffprobe is not available";
    EXPECT_NE(streams.find("\"profile\": \"High\""), std::string::npos) << streams;
    EXPECT_NE(streams.find("\"pix_fmt\": \"yuv420p\""), std::string::npos);
    EXPECT_EQ(streams.find("\"codec_type\": \"audio\""), std::string::npos);
}

// The long example: 10 s of edited recording at 60 fps between two 2.2 s cards is 864 frames,
// and one sound cue brings a soundtrack of 14.4 s.
TEST(OfflineExporter, CardsAndRecordingMakeTheExpectedMovie) {
    Fixture f(true);
    f.plan.output = {192, 108, 60};
    f.plan.timeRemap = {{0, 2, 0.2}};  // 2 s of recording played slowly over 10 s
    f.plan.titleCard = TextCard{"Title", std::nullopt, 2.2, "classic", "#7C6CFF"};
    f.plan.endCard = TextCard{"Thanks", std::nullopt, 2.2, "glow", "#7C6CFF"};
    const auto out = f.dir.path() / "Long.mp4";
    std::int64_t last = 0, total = 0;
    OfflineExporter(f.bundle, f.plan).exportTo(out, [&](const auto& p) {
        EXPECT_EQ(p.frame, last + 1);
        last = p.frame;
        total = p.totalFrames;
    });
    EXPECT_EQ(last, 864);
    EXPECT_EQ(total, 864);
    const std::string streams = probe(out);
    if (streams.empty()) GTEST_SKIP() << "ffprobe is not available";
    EXPECT_NE(streams.find("\"nb_read_frames\": \"864\""), std::string::npos) << streams;
    EXPECT_NE(streams.find("\"width\": 192"), std::string::npos);
    EXPECT_NE(streams.find("\"codec_type\": \"audio\""), std::string::npos);
    EXPECT_NE(streams.find("\"color_primaries\": \"bt709\""), std::string::npos);
}

// The first end-to-end road: a recording planned by the automatic editor, then exported.
TEST(OfflineExporter, PlannedRecordingExports) {
    Fixture f(false);
    EditPlanner::Inputs in;
    in.events = f.bundle.events;
    in.meta = f.bundle.meta;
    in.output = {320, 180, 30};
    in.config.showKeystrokes = true;
    const EditPlan plan = EditPlanner::plan(in);
    const auto out = f.dir.path() / "Planned.mp4";
    std::int64_t frames = 0;
    OfflineExporter(f.bundle, plan).exportTo(out, [&](const auto& p) { frames = p.totalFrames; });
    EXPECT_EQ(frames, OfflineExporter::frameCounts(plan).total());
    EXPECT_GT(frames, 0);
    platform::VideoDecoder decoder(out);
    std::int64_t decoded = 0;
    while (decoder.next()) ++decoded;
    EXPECT_EQ(decoded, frames);
}

TEST(OfflineExporter, SoundtrackIsJoinedAndIntermediatesRemoved) {
    Fixture f(true);
    const auto out = f.dir.path() / "Demo.mp4";
    OfflineExporter(f.bundle, f.plan).exportTo(out);
    EXPECT_EQ(filesIn(f.dir.path()), std::set<std::string>{"Demo.mp4"});
    const std::string streams = probe(out);
    if (streams.empty()) GTEST_SKIP() << "ffprobe is not available";
    EXPECT_NE(streams.find("\"codec_type\": \"audio\""), std::string::npos) << streams;
    EXPECT_NE(streams.find("\"codec_name\": \"aac\""), std::string::npos);
}

TEST(OfflineExporter, CancellingKeepsThePreviousMovie) {
    Fixture f(true);
    const auto out = f.dir.path() / "Demo.mp4";
    replaceFile(out, "the previous export");
    std::atomic<bool> cancel{false};
    EXPECT_THROW(OfflineExporter(f.bundle, f.plan)
                     .exportTo(
                         out, [&](const auto& p) { cancel = p.frame >= 10; }, &cancel),
                 ExportCancelled);
    EXPECT_EQ(readFile(out), "the previous export");
    EXPECT_EQ(filesIn(f.dir.path()), std::set<std::string>{"Demo.mp4"});
}

TEST(OfflineExporter, RecordingsWithoutPicturesFail) {
    Fixture f(false);
    const auto out = f.dir.path() / "Demo.mp4";
    replaceFile(out, "the previous export");
    // A master movie with a video stream but not a single frame (a raw-video header alone: the
    // QuickTime muxer would drop an empty track).
    replaceFile(f.bundle.screenMovieURL(), "YUV4MPEG2 W320 H180 F30:1 Ip A1:1 C420jpeg\n");
    try {
        OfflineExporter(f.bundle, f.plan).exportTo(out);
        FAIL() << "exported a movie of nothing";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), 8);
    }
    // A master holding sound but no video: the reader's code 1 and its text.
    const std::vector<float> hum(4800, 0.1f);
    mirvo::testing::writeWav16(f.bundle.screenMovieURL(), hum, 1, 48000);
    try {
        OfflineExporter(f.bundle, f.plan).exportTo(out);
        FAIL() << "exported a movie without video";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), 1);
        EXPECT_EQ(std::string(e.what()), "no video track in " + f.bundle.screenMovieURL().string());
    }
    EXPECT_EQ(readFile(out), "the previous export");
    EXPECT_EQ(filesIn(f.dir.path()), std::set<std::string>{"Demo.mp4"});
}

}  // namespace
