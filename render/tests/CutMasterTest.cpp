// Recordings whose master disagrees with their meta: cut short by a crash, or of another size.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/tests/TempDir.h"
#include "fixtures/SyntheticBundle.h"
#include "planner/EditPlanner.h"
#include "platform/media/VideoDecoder.h"
#include "platform/tests/MediaTools.h"
#include "render/MasterMovie.h"
#include "render/OfflineExporter.h"

namespace {

using namespace mirvo;
using mirvo::testing::BundleSpec;
using mirvo::testing::TempDir;

// Keeps the first half of a file's bytes, as a crash leaves a file still being written.
void cutInHalf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    bytes.resize(bytes.size() / 2);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

int picturesIn(const std::filesystem::path& movie) {
    platform::VideoDecoder decoder(movie);
    int n = 0;
    while (decoder.next()) ++n;
    return n;
}

double secondsOf(const nlohmann::json& stream) {
    return std::stod(stream.at("duration").get<std::string>());
}

// A 3-second recording whose master holds fewer pictures than its meta claims, exported with
// cards around it and a sound cue on either side of the master's end. The movie plays every
// picture once, then the end card; its sound is no longer than its picture.
TEST(CutMaster, MovieIsAsLongAsThePictures) {
    if (!mirvo::testing::haveMediaTools()) GTEST_SKIP() << "ffmpeg is not available";
    struct Case {
        const char* name;
        double masterDuration;  // what the fixture writes
        const char* remux;      // ffmpeg's options to rewrite the master with, then cut it in half
        bool pipe;              // written without seeking back, as a crash leaves it
    };
    const Case cases[] = {
        {"finished early", 1.5, nullptr, false},
        {"fragmented, cut by a crash", 0, "-f mov -movflags frag_keyframe+empty_moov", true},
        {"index first, cut by a crash", 0, "-f mov -movflags faststart", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        BundleSpec spec;
        spec.width = 192;
        spec.height = 108;
        spec.duration = 3;
        spec.masterDuration = c.masterDuration;
        const SessionBundle bundle =
            mirvo::testing::writeSyntheticBundle(dir.path() / "rec.mirvo", spec);
        const auto master = bundle.screenMovieURL();
        if (c.remux) {
            const auto whole = dir.path() / "whole.mov";
            std::filesystem::rename(master, whole);
            ASSERT_TRUE(mirvo::testing::runCommand(
                "ffmpeg -v error -i " + mirvo::testing::shellQuoted(whole.string()) + " -c copy " +
                c.remux + (c.pipe ? " pipe:1 > " : " ") +
                mirvo::testing::shellQuoted(master.string())));
            cutInHalf(master);
        }
        const int pictures = picturesIn(master);
        ASSERT_GT(pictures, 10);
        ASSERT_LT(pictures, 60);

        EditPlan plan;
        plan.output = {192, 108, 30};
        plan.timeRemap = {{0, 3, 1}};  // all that the meta claims
        plan.camera = {{0, {96, 54}, 1}};
        plan.titleCard = TextCard{"Title", std::nullopt, 0.5, "classic", "#7C6CFF"};
        plan.endCard = TextCard{"End", std::nullopt, 0.5, "classic", "#7C6CFF"};
        plan.sfx = {{0.5, "click", 1}, {2.8, "whoosh", 1}};
        const auto out = dir.path() / "Demo.mp4";
        std::int64_t total = 0;
        OfflineExporter(bundle, plan).exportTo(out, [&](const auto& p) { total = p.totalFrames; });

        const int frames = 15 + pictures + 15;
        EXPECT_EQ(total, frames);
        const auto streams =
            mirvo::testing::runCommand("ffprobe -v error -count_frames -show_streams -of json " +
                                       mirvo::testing::shellQuoted(out.string()));
        ASSERT_TRUE(streams);
        const auto probed = nlohmann::json::parse(*streams);
        const auto video = mirvo::testing::streamOf(probed, "video");
        const auto audio = mirvo::testing::streamOf(probed, "audio");
        ASSERT_FALSE(video.is_null());
        ASSERT_FALSE(audio.is_null());
        EXPECT_EQ(video.at("nb_read_frames"), std::to_string(frames));
        EXPECT_NEAR(secondsOf(video), frames / 30.0, 1e-3);
        EXPECT_LE(secondsOf(audio), secondsOf(video) + 1e-3);
        EXPECT_GT(secondsOf(audio), secondsOf(video) - 0.05);
    }
}

// A meta that gets the master's size wrong, or its length: the automatic edit, planning with what
// the master holds, frames the clicked elements where the picture shows them and cuts nothing
// beyond the last picture.
TEST(CutMaster, AutomaticEditAimsInTheMastersPixels) {
    struct Case {
        const char* name;
        int metaWidth, metaHeight;
        double masterDuration;
    };
    const Case cases[] = {
        {"meta claims half the size", 160, 90, 0},
        {"meta claims twice the size", 640, 360, 0},
        {"master cut short", 0, 0, 3.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        BundleSpec spec;
        spec.width = 320;
        spec.height = 180;
        spec.duration = 4;
        spec.masterDuration = c.masterDuration;
        spec.metaWidth = c.metaWidth;
        spec.metaHeight = c.metaHeight;
        const SessionBundle bundle =
            mirvo::testing::writeSyntheticBundle(dir.path() / "rec.mirvo", spec);

        const SessionMeta meta = MasterMovie::meta(bundle);
        SessionMeta truth = bundle.meta;
        truth.pixelWidth = 320;
        truth.pixelHeight = 180;
        truth.duration = c.masterDuration > 0 ? c.masterDuration : 4;
        EXPECT_EQ(meta, truth);

        EditPlanner::Inputs in;
        in.events = bundle.events;
        // A click on the page's lower right, where a meta of the wrong size would hold the
        // camera back from it.
        const Vec2 spot{250, 140};
        InputEvent click{3.6, EventKind::click, spot};
        click.button = 0;
        in.events.insert(
            std::upper_bound(in.events.begin(), in.events.end(), click,
                             [](const InputEvent& a, const InputEvent& b) { return a.t < b.t; }),
            click);
        in.meta = meta;
        in.output = {320, 180, 30};
        const EditPlan plan = EditPlanner::plan(in);
        const auto layout = mirvo::testing::syntheticLayout(320, 180);
        bool onButton = false, onSpot = false;
        for (const CameraKeyframe& k : plan.camera) {
            if (k.zoom == 1) {
                EXPECT_EQ(k.center, (Vec2{160, 90})) << k.tOut;
                continue;
            }
            onButton |= k.center == layout.button.center();
            onSpot |= k.center == spot;
        }
        EXPECT_TRUE(onButton);
        EXPECT_TRUE(onSpot);
        for (const SpeedSegment& s : plan.timeRemap) EXPECT_LE(s.sourceEnd, truth.duration);
    }
}

TEST(CutMaster, RemapEndsWithTheLastPicture) {
    const std::vector<SpeedSegment> remap = {{0, 2, 1}, {3, 5, 2}, {6, 8, 1}};
    EXPECT_EQ(MasterMovie::endingAt(remap, 4), (std::vector<SpeedSegment>{{0, 2, 1}, {3, 4, 2}}));
    EXPECT_EQ(MasterMovie::endingAt(remap, 2.5), (std::vector<SpeedSegment>{{0, 2, 1}}));
    EXPECT_EQ(MasterMovie::endingAt(remap, 9), remap);
    EXPECT_TRUE(MasterMovie::endingAt(remap, 0).empty());
}

}  // namespace
