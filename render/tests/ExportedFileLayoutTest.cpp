// The finished files as a player meets them: where an MPEG-4 movie keeps its index, and how long
// a GIF's frames are shown, read from the files' own bytes.
#include <gtest/gtest.h>

#include <QColor>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/tests/TempDir.h"
#include "fixtures/SyntheticBundle.h"
#include "platform/tests/GifBlocks.h"
#include "platform/tests/MovieBoxes.h"
#include "platform/tests/SolidMovie.h"
#include "render/GIFExporter.h"
#include "render/OfflineExporter.h"

namespace {

using namespace mirvo;
using mirvo::testing::TempDir;

// The types of the boxes at the top level of an MPEG-4 file, in file order.
std::vector<std::string> topLevelBoxes(const std::filesystem::path& file) {
    std::vector<std::string> types;
    for (const mirvo::testing::MovieBox& box : mirvo::testing::topLevelBoxes(file))
        types.push_back(box.type);
    return types;
}

std::ptrdiff_t indexOf(const std::vector<std::string>& types, const std::string& type) {
    const auto it = std::find(types.begin(), types.end(), type);
    return it == types.end() ? -1 : it - types.begin();
}

TEST(ExportedMovie, KeepsItsIndexAheadOfItsMediaWithAndWithoutSound) {
    for (const bool withSound : {false, true}) {
        SCOPED_TRACE(withSound ? "with sound (joined by the mux)"
                               : "without sound (written directly)");
        TempDir dir;
        const mirvo::testing::BundleSpec spec = mirvo::testing::tinyBundleSpec();
        const SessionBundle bundle =
            mirvo::testing::writeSyntheticBundle(dir.path() / "rec.mirvo", spec);
        EditPlan plan = mirvo::testing::plainPlan(spec);
        if (withSound) plan.sfx = {{0.5, "click", 1}};
        const auto out = dir.path() / "Demo.mp4";

        OfflineExporter(bundle, plan).exportTo(out);

        const std::vector<std::string> boxes = topLevelBoxes(out);
        SCOPED_TRACE(
            std::accumulate(boxes.begin(), boxes.end(), std::string(),
                            [](std::string all, const std::string& b) { return all + b + " "; }));
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.front(), "ftyp");
        const auto moov = indexOf(boxes, "moov"), mdat = indexOf(boxes, "mdat");
        ASSERT_GE(moov, 0);
        ASSERT_GE(mdat, 0);
        EXPECT_LT(moov, mdat);
    }
}

TEST(ExportedGif, DelaysAddUpToTheClipsLength) {
    // Ten seconds of a 60 fps movie whose frames all differ; with every delay rounded alike, it
    // played for 9.6 s at 12 fps and for 10.5 s at 15 fps.
    TempDir dir;
    const auto video = dir.path() / "clip.mp4";
    platform::VideoEncoderSettings settings;
    settings.width = 32;
    settings.height = 18;
    settings.fps = 60;
    settings.bitRate = 200000;
    std::vector<mirvo::testing::SolidFrame> frames;
    for (int i = 0; i < 600; ++i) frames.push_back({QColor::fromHsv((i * 37) % 360, 200, 220), i});
    mirvo::testing::writeSolidMovie(video, settings, frames);

    struct Case {
        double fps;
        std::size_t frames;
    };
    for (const Case c : {Case{12, 120}, Case{15, 150}, Case{24, 240}}) {
        SCOPED_TRACE(c.fps);
        const auto gif = dir.path() / "clip.gif";
        GIFExporter::exportGif(video, gif, c.fps, 960);

        const std::vector<int> delays = mirvo::testing::gifFrameDelays(gif);
        ASSERT_EQ(delays.size(), c.frames);
        EXPECT_NEAR(std::accumulate(delays.begin(), delays.end(), 0), 1000, 1);
    }
}

}  // namespace
