// Plans read from a bundle anyone can send: numbers that read fine but that no renderer can use
// end the export at once with an error naming the field, before anything is written.
#include <gtest/gtest.h>

#include <set>

#include "core/Error.h"
#include "core/FileIO.h"
#include "core/tests/TempDir.h"
#include "fixtures/SyntheticBundle.h"
#include "platform/media/VideoDecoder.h"
#include "render/OfflineExporter.h"

namespace {

using namespace mirvo;
using json::Json;
using mirvo::testing::TempDir;

std::set<std::string> filesIn(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) names.insert(e.path().filename().string());
    return names;
}

TEST(UntrustedPlan, NumbersNoRendererCanUseFailBeforeAnythingIsWritten) {
    TempDir dir;
    mirvo::testing::BundleSpec spec = mirvo::testing::tinyBundleSpec();
    spec.webcam = true;
    const SessionBundle bundle =
        mirvo::testing::writeSyntheticBundle(dir.path() / "rec.mirvo", spec);

    // A plan that exports: a title card, the recording, a sound cue (so that the export would
    // write intermediates) and a webcam bubble.
    EditPlan good;
    good.output = {160, 90, 30};
    good.timeRemap = {{0, 1, 1}};
    good.camera = {{0, {80, 45}, 1}, {0.5, {40, 30}, 1.9}};
    good.sfx = {{0.2, "click", 1}};
    good.webcam = WebcamPlan{};
    good.webcam->file = "webcam.mov";
    good.titleCard = TextCard{"Title", std::nullopt, 0.2, "classic", "#7C6CFF"};

    struct Case {
        const char* pointer;
        Json value;
        const char* field;  // the start of the description after "editplan.json: "
    };
    const Case cases[] = {
        {"/output/fps", 1e15, "output.fps "},
        {"/output/width", 161, "output.width "},
        {"/output/height", 100000, "output.height "},
        {"/titleCard/duration", 1e308, "titleCard.duration "},
        {"/camera/1/zoom", 1e308, "camera[1].zoom "},
        {"/camera/1/zoom", 1.9e19, "camera[1].zoom "},
        {"/style/cornerRadius", 1e308, "style.cornerRadius "},
        {"/style/shadowRadius", 1e9, "style.shadowRadius "},
        {"/style/shadowRadius", 1e5, "style.shadowRadius "},
        {"/style/shadowRadius", 3000, "style.shadowRadius "},
        {"/webcam/size", 1e308, "webcam.size "},
        {"/timeRemap", Json::array({{{"sourceStart", 0}, {"sourceEnd", 1e12}, {"speed", 1}}}),
         "timeRemap[0].sourceEnd "},
        {"/timeRemap/0/speed", 1e-300, "timeRemap[0].speed "},
        {"/sfx/0/gain", 1e300, "sfx[0].gain "},
        {"/music", MusicPlan{"music.m4a", 1e300, 0, 0.4, 0.5, {}, std::nullopt}, "music.gainDb "},
    };
    const auto destination = dir.path() / "Demo.mp4";
    const std::string previous = "the previous export";
    replaceFile(destination, previous);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pointer) + " = " + c.value.dump());
        Json doc = good;
        doc[Json::json_pointer(c.pointer)] = c.value;
        // As the exporter's caller gets it: the file's text, decoded.
        const EditPlan plan = json::decode<EditPlan>(doc.dump());
        try {
            OfflineExporter(bundle, plan).exportTo(destination);
            ADD_FAILURE() << "exported";
        } catch (const Error& e) {
            ASSERT_TRUE(e.description());
            EXPECT_EQ(e.description()->rfind(std::string("editplan.json: ") + c.field, 0), 0)
                << *e.description();
        }
        EXPECT_EQ(readFile(destination), previous);
        EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{"Demo.mp4"});
    }

    // The same plan within its limits exports.
    OfflineExporter(bundle, good).exportTo(destination);
    EXPECT_NE(readFile(destination), previous);
    EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{"Demo.mp4"});
}

// Plans with numbers at their limits make a complete movie: every frame counted is in it.
TEST(UntrustedPlan, NumbersAtTheirLimitsExport) {
    TempDir dir;
    mirvo::testing::BundleSpec spec = mirvo::testing::tinyBundleSpec();
    spec.webcam = true;
    spec.narration = true;
    const SessionBundle bundle =
        mirvo::testing::writeSyntheticBundle(dir.path() / "rec.mirvo", spec);

    EditPlan base;
    base.output = {160, 90, 10};
    base.timeRemap = {{0, 0.5, 1}};
    base.camera = {{0, {80, 45}, 1}, {0.2, {40, 30}, 2}};
    base.clicks = {{0.1, {40, 30}}};

    struct Case {
        const char* name;
        void (*change)(EditPlan&);
    };
    const Case cases[] = {
        {"small output",
         [](EditPlan& p) {
             p.output = {16, 16, 1}, p.timeRemap = {{0, 1, 1}};
         }},
        {"widest output",
         [](EditPlan& p) {
             p.output = {8192, 16, 10};
         }},
        {"1 fps",
         [](EditPlan& p) {
             p.output.fps = 1, p.timeRemap = {{0, 1, 1}};
         }},
        {"240 fps",
         [](EditPlan& p) {
             p.output.fps = 240, p.timeRemap = {{0, 0.1, 1}};
         }},
        {"camera",
         [](EditPlan& p) {
             p.camera = {{0, {-1e6, 1e6}, 10}, {0.2, {1e6, -1e6}, 1}};
         }},
        {"pointer and ripples",
         [](EditPlan& p) {
             p.style.cursorScale = 10;
             p.camera[1].zoom = 10;
             p.cursor = {{0, {-1e6, -1e6}, "arrow"}, {0.4, {1e6, 1e6}, "iBeam"}};
             p.clicks = {{0.1, {1e6, -1e6}}, {0.15, {40, 30}}};
         }},
        {"frame",
         [](EditPlan& p) {
             p.style.padding = 0.45;
             p.style.cornerRadius = 1000;
             p.style.shadowOffsetY = -1000;
             p.style.motionBlur = true;
         }},
        {"shadow", [](EditPlan& p) { p.style.shadowRadius = 100, p.style.shadowOpacity = 1; }},
        {"pattern",
         [](EditPlan& p) {
             p.style.background = StyleSpec::Background::pattern("hex", "#fff", "#000", 10);
         }},
        {"fine pattern",
         [](EditPlan& p) {
             p.style.background = StyleSpec::Background::pattern("rings", "#fff", "#000", 0);
         }},
        {"webcam",
         [](EditPlan& p) {
             p.webcam = WebcamPlan{};
             p.webcam->file = "webcam.mov";
             p.webcam->size = 0.5;
             p.webcam->zoom = 10;
             p.webcam->roundness = 1;
             p.webcam->offset = -86400;
         }},
        {"speeds",
         [](EditPlan& p) {
             p.timeRemap = {{0, 0.02, 0.01}, {0.02, 1, 1000}};
         }},
        {"sound",
         [](EditPlan& p) {
             p.sfx = {{-86400, "click", 100}, {0.1, "whoosh", 100}};
             p.narration = NarrationPlan{"narration.wav", 86400, 60};
             p.systemAudio = NarrationPlan{"narration.wav", -86400, -120};
         }},
        {"labels and cards",
         [](EditPlan& p) {
             p.keystrokes = {{{-86400, 86400, "⌘S"}}};
             p.captions = {{{86400, -86400, "Hello"}}};
             p.chapters = {{{-86400, "Start"}}};
             p.titleCard = TextCard{"Title", std::nullopt, 0, "classic", "#7C6CFF"};
             p.endCard = TextCard{"End", std::nullopt, 0.2, "glow", "#7C6CFF"};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditPlan plan = base;
        c.change(plan);
        const auto destination = dir.path() / (std::string(c.name) + ".mp4");
        std::int64_t total = 0;
        OfflineExporter(bundle, plan).exportTo(destination, [&](const auto& p) {
            total = p.totalFrames;
        });
        EXPECT_EQ(total, OfflineExporter::frameCounts(plan).total());
        platform::VideoDecoder decoder(destination);
        EXPECT_EQ(decoder.size(), QSize(int(plan.output.width), int(plan.output.height)));
        std::int64_t decoded = 0;
        while (decoder.next()) ++decoded;
        EXPECT_EQ(decoded, total);
    }
}

}  // namespace
