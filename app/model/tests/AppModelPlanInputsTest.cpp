#include <gtest/gtest.h>
#include <filesystem>
#include <optional>
#include <string>

#include "app/model/AppModel.h"
#include "app/model/tests/ModelFixture.h"
#include "core/FileIO.h"
#include "intelligence/VideoCopy.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using testing::meta;

class AppModelPlanInputsTest : public testing::ModelFixture {
  protected:
    void change(AppModel& m, void (*edit)(AppSettings&)) {
        AppSettings settings = m.settingsStore().settings();
        edit(settings);
        m.settingsStore().setSettings(settings);
    }
};

TEST_F(AppModelPlanInputsTest, SideTracksFollowTheBundlesFilesAndMeta) {
    SessionMeta withOffsets = meta("T");
    withOffsets.narrationOffset = 0.25;
    withOffsets.systemAudioOffset = -0.5;
    withOffsets.webcamOffset = 1.5;
    const struct {
        const char* label;
        bool files;
        std::optional<std::string> metaFile;  // none: the bundle's meta.json as made
        double narration, system, webcam;
    } cases[] = {
        {"offsets from meta.json", true, std::nullopt, 0.25, -0.5, 1.5},
        {"meta.json undecodable", true, std::string("{\"duration\": "), 0, 0, 0},
        {"meta.json without offsets", true, std::string("{}"), 0, 0, 0},
        {"no side files", false, std::nullopt, 0, 0, 0},
    };
    AppModel& m = start();
    // The recording switches say nothing about what a recording holds.
    change(m, [](AppSettings& s) {
        s.recordNarration = false;
        s.narrationGainDb = -2;
        s.systemAudioGainDb = -7;
        s.webcamCorner = "topRight";
    });
    int n = 0;
    for (const auto& c : cases) {
        const fs::path b = bundle("r" + std::to_string(n++) + ".mirvo", withOffsets);
        if (c.files)
            for (const char* file : {"narration.wav", "system.wav", "webcam.mov"})
                replaceFile(b / file, "x");
        if (c.metaFile) replaceFile(b / "meta.json", *c.metaFile);
        m.selectSession(b);

        const auto narration = m.currentNarration().plan;
        const auto system = m.currentSystemAudio();
        const auto webcam = m.currentWebcam();
        ASSERT_EQ(narration.has_value(), c.files) << c.label;
        ASSERT_EQ(system.has_value(), c.files) << c.label;
        ASSERT_EQ(webcam.has_value(), c.files) << c.label;
        if (!c.files) continue;
        EXPECT_EQ(*narration, (NarrationPlan{(b / "narration.wav").string(), c.narration, -2}))
            << c.label;
        EXPECT_EQ(*system, (NarrationPlan{(b / "system.wav").string(), c.system, -7})) << c.label;
        EXPECT_EQ(webcam->file, (b / "webcam.mov").string()) << c.label;
        EXPECT_EQ(webcam->offset, c.webcam) << c.label;
        EXPECT_EQ(webcam->corner, "topRight") << c.label;
    }

    m.selectSession(std::nullopt);
    EXPECT_FALSE(m.currentNarration().plan);
    EXPECT_TRUE(m.currentNarration().transcript.empty());
    EXPECT_FALSE(m.currentSystemAudio());
    EXPECT_FALSE(m.currentWebcam());
}

TEST_F(AppModelPlanInputsTest, CardsTakeTheirWordsFromCopyMetaAndApplication) {
    const struct {
        const char* label;
        const char* titleCardText;
        std::optional<std::string> copyTitle;
        std::optional<std::string> metaTitle;
        std::optional<std::string> appName;
        std::string title;
        std::optional<std::string> subtitle;
        std::optional<std::string> endSubtitle;
    } cases[] = {
        {"blank text, copy", "   ", std::string("  Copy Title \n"), std::string("Meta"),
         std::string("Kate"), "Copy Title", std::string("Kate"), std::string("Kate")},
        {"meta title as stored", "", std::nullopt, std::string(" Meta "), std::string(" Kate "),
         " Meta ", std::string("Kate"), std::string("Kate")},
        {"only the application", "", std::nullopt, std::nullopt, std::string("Kate"), "Kate",
         std::nullopt, std::string("Kate")},
        {"nothing at all", "", std::nullopt, std::nullopt, std::nullopt, "Demo", std::nullopt,
         std::nullopt},
        {"the user's text", "My Demo", std::string("Copy"), std::nullopt, std::string("Kate"),
         "My Demo", std::string("Kate"), std::string("Kate")},
    };
    AppModel& m = start();
    int n = 0;
    for (const auto& c : cases) {
        // Listed, so that the selected item gives the application's name.
        const fs::path b =
            testing::makeBundle(dir.path() / "sessions", "c" + std::to_string(n++) + ".mirvo",
                                meta(c.metaTitle, c.appName));
        testing::rescanLibrary(m);
        m.selectSession(b);
        if (c.copyTitle)
            m.editSession().setVideoCopy(VideoCopy{*c.copyTitle, "caption", "post", true});
        change(m, [](AppSettings& s) {
            s.titleCard = true;
            s.endCard = true;
            s.endCardHeading = "";
            s.endCardLine = "";
            s.cardSeconds = 2.2;
        });
        AppSettings settings = m.settingsStore().settings();
        settings.titleCardText = c.titleCardText;
        m.settingsStore().setSettings(settings);

        const auto cards = m.currentCards();
        ASSERT_TRUE(cards.title && cards.end) << c.label;
        EXPECT_EQ(cards.title->title, c.title) << c.label;
        EXPECT_EQ(cards.title->subtitle, c.subtitle) << c.label;
        EXPECT_EQ(cards.title->duration, 2.2) << c.label;
        EXPECT_EQ(cards.end->title, "Thanks for watching") << c.label;
        EXPECT_EQ(cards.end->subtitle, c.endSubtitle) << c.label;
        EXPECT_DOUBLE_EQ(cards.end->duration, 2.4) << c.label;
    }

    change(m, [](AppSettings& s) { s.titleCard = false; });
    EXPECT_FALSE(m.currentCards().title);
    EXPECT_TRUE(m.currentCards().end);
    change(m, [](AppSettings& s) { s.endCard = false; });
    EXPECT_EQ(m.currentCards(), PlanInputs::Cards{});
}

TEST_F(AppModelPlanInputsTest, TheTitleCardFollowsARenameAndTheSelection) {
    AppModel& m = start();
    const fs::path one = testing::makeBundle(dir.path() / "sessions", "one.mirvo", meta("One"));
    const fs::path two = testing::makeBundle(dir.path() / "sessions", "two.mirvo", meta("Two"));
    testing::rescanLibrary(m);
    m.selectSession(one);
    change(m, [](AppSettings& s) {
        s.titleCard = true;
        s.titleCardText = "";
    });
    const auto title = [&] { return m.currentCards().title->title; };
    EXPECT_EQ(title(), "One");
    const auto item = m.recordings().selectedItem();
    ASSERT_TRUE(item);
    m.renameSession(*item, QStringLiteral("Renamed"));
    testing::waitForLibrary(m);
    EXPECT_EQ(title(), "Renamed");
    m.selectSession(two);
    EXPECT_EQ(title(), "Two");
    m.selectSession(std::nullopt);
    EXPECT_EQ(title(), "Demo");
}

}  // namespace
}  // namespace mirvo::app
