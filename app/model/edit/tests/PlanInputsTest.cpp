#include <gtest/gtest.h>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/model/edit/PlanInputs.h"

namespace mirvo::app {
namespace {

using Intensity = AppSettings::CameraIntensity;
using Aspect = AppSettings::Aspect;
using Resolution = AppSettings::Resolution;

TEST(PlanInputsConfig, ZoomLevelsFollowTheCameraIntensity) {
    const struct {
        Intensity intensity;
        std::vector<double> levels;
    } cases[] = {
        {Intensity::subtle, {1, 1.25, 1.4, 1.6}},
        {Intensity::balanced, {1, 1.35, 1.6, 1.9}},
        {Intensity::dramatic, {1, 1.5, 1.8, 2.1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.intensity)));
        AppSettings settings;
        settings.cameraIntensity = c.intensity;
        EXPECT_EQ(PlanInputs::planConfig(settings).zoomLevels, c.levels);
    }
}

TEST(PlanInputsConfig, OnlyTheHandPointerShowsThePointerOnClick) {
    const struct {
        const char* style;
        bool expected;
    } cases[] = {
        {"hand", true},    {"arrow", false}, {"circle", false},
        {"hidden", false}, {"Hand", false},  {"", false},
    };
    for (const auto& c : cases) {
        // The older switch must not leak through, whichever way it points.
        for (const bool oldSwitch : {true, false}) {
            SCOPED_TRACE(std::string(c.style) + (oldSwitch ? " switch on" : " switch off"));
            AppSettings settings;
            settings.pointerStyle = c.style;
            settings.pointerOnClick = oldSwitch;
            EXPECT_EQ(PlanInputs::planConfig(settings).pointerOnClick, c.expected);
        }
    }
}

TEST(PlanInputsConfig, IdleThresholdIsEndlessWhenIdleCuttingIsOff) {
    AppSettings settings;
    settings.idleThreshold = 3.25;
    settings.cutIdle = true;
    EXPECT_EQ(PlanInputs::planConfig(settings).idleThreshold, 3.25);
    settings.cutIdle = false;
    EXPECT_EQ(PlanInputs::planConfig(settings).idleThreshold, 1'000'000'000);
}

// Every value the settings control set away from the planner's default, and every other
// setting that sounds related set as well, so that a value taken from the wrong place shows.
TEST(PlanInputsConfig, SevenValuesComeFromTheSettingsAndSevenKeepTheirDefaults) {
    AppSettings settings;
    settings.cutIdle = true;
    settings.idleThreshold = 4.5;
    settings.typingSpeed = 7;
    settings.cameraIntensity = Intensity::dramatic;
    settings.pointerStyle = "arrow";
    settings.pointerOnClick = true;
    settings.clickSFX = false;
    settings.whooshSFX = false;
    settings.showKeystrokes = true;
    settings.padding = 0.3;
    settings.cursorScale = 4;
    settings.fps = 24;

    PlanConfig expected;
    expected.idleThreshold = 4.5;
    expected.typingSpeed = 7;
    expected.zoomLevels = {1, 1.5, 1.8, 2.1};
    expected.pointerOnClick = false;
    expected.clickSFX = false;
    expected.whooshSFX = false;
    expected.showKeystrokes = true;
    const PlanConfig config = PlanInputs::planConfig(settings);
    EXPECT_EQ(config, expected);

    const PlanConfig defaults;
    EXPECT_EQ(config.preHandle, defaults.preHandle);
    EXPECT_EQ(config.postHandle, defaults.postHandle);
    EXPECT_EQ(config.scrollSpeed, defaults.scrollSpeed);
    EXPECT_EQ(config.focusFraction, defaults.focusFraction);
    EXPECT_EQ(config.cameraLead, defaults.cameraLead);
    EXPECT_EQ(config.minKeyframeSpacing, defaults.minKeyframeSpacing);
    EXPECT_EQ(config.wideAfter, defaults.wideAfter);
}

TEST(PlanInputsConfig, DefaultSettingsGiveThePlannersDefaults) {
    EXPECT_EQ(PlanInputs::planConfig(AppSettings{}), PlanConfig{});
}

struct SizeCase {
    Aspect aspect;
    Resolution resolution;
    std::int64_t width, height;  // export
    std::int64_t previewWidth;   // at 720 lines
};

const SizeCase kSizes[] = {
    {Aspect::wide, Resolution::p1080, 1920, 1080, 1280},
    {Aspect::wide, Resolution::p1440, 2560, 1440, 1280},
    {Aspect::wide, Resolution::p2160, 3840, 2160, 1280},
    {Aspect::vertical, Resolution::p1080, 606, 1080, 404},
    {Aspect::vertical, Resolution::p1440, 810, 1440, 404},
    {Aspect::vertical, Resolution::p2160, 1214, 2160, 404},
    {Aspect::square, Resolution::p1080, 1080, 1080, 720},
    {Aspect::square, Resolution::p1440, 1440, 1440, 720},
    {Aspect::square, Resolution::p2160, 2160, 2160, 720},
};

TEST(PlanInputsOutput, ExportAndPreviewSizesForEveryAspectAndResolution) {
    for (const SizeCase& c : kSizes) {
        SCOPED_TRACE(std::string(rawValue(c.aspect)) + " " + std::string(rawValue(c.resolution)));
        AppSettings settings;
        settings.aspect = c.aspect;
        settings.resolution = c.resolution;
        settings.fps = 30;
        EXPECT_EQ(PlanInputs::exportOutput(settings), (OutputSpec{c.width, c.height, 30}));
        EXPECT_EQ(PlanInputs::previewCanvas(settings), (OutputSpec{c.previewWidth, 720, 30}));
    }
}

TEST(PlanInputsOutput, FrameRatePassesThroughUnchanged) {
    for (const double fps : {24.0, 29.97, 60.0}) {
        AppSettings settings;
        settings.fps = fps;
        EXPECT_EQ(PlanInputs::exportOutput(settings).fps, fps);
        EXPECT_EQ(PlanInputs::previewCanvas(settings).fps, fps);
    }
}

TEST(PlanInputsSemantics, CachedNotesReachThePlannerOnlyWhileSemanticEditingIsOn) {
    SemanticNotes notes;
    notes.heroSourceTime = 12.5;
    notes.chapters = {{0, "Intro"}, {30, "Export"}};
    const struct {
        bool semanticEdit;
        std::optional<SemanticNotes> cached;
        std::optional<SemanticNotes> expected;
    } cases[] = {
        {true, notes, notes},
        {true, std::nullopt, std::nullopt},
        {false, notes, std::nullopt},
        {false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        AppSettings settings;
        settings.semanticEdit = c.semanticEdit;
        EXPECT_EQ(PlanInputs::semantics(settings, c.cached), c.expected);
    }
}

TEST(PlanInputsTranscript, CaptionsOffKeepEverySegmentsTimesWithoutItsText) {
    const std::vector<TranscriptSegment> cached = {
        {0.5, 2, "Open the settings"}, {2.5, 4.25, "pick a theme"}, {6, 7, "and save"}};
    AppSettings settings;
    EXPECT_EQ(PlanInputs::transcript(settings, cached), cached);
    settings.showCaptions = false;
    const std::vector<TranscriptSegment> expected = {{0.5, 2, ""}, {2.5, 4.25, ""}, {6, 7, ""}};
    EXPECT_EQ(PlanInputs::transcript(settings, cached), expected);
    EXPECT_TRUE(PlanInputs::transcript(settings, {}).empty());
}

SessionMeta metaWithOffsets() {
    SessionMeta meta;
    meta.duration = 60;
    meta.narrationOffset = 0.125;
    meta.systemAudioOffset = -0.04;
    meta.webcamOffset = 0.3;
    return meta;
}

TEST(PlanInputsSideTracks, EachTrackFollowsItsFileWithTheOffsetFromMetaOrZero) {
    const std::filesystem::path bundle = "/recordings/2026-12-15T10-00-00Z.mirvo";
    const struct {
        const char* name;
        bool filesPresent;
        std::optional<SessionMeta> meta;
        bool expectPlans;
        double narrationOffset, systemOffset, webcamOffset;
    } cases[] = {
        {"files and offsets", true, metaWithOffsets(), true, 0.125, -0.04, 0.3},
        {"files, meta without offsets", true, SessionMeta{}, true, 0, 0, 0},
        {"files, meta unreadable", true, std::nullopt, true, 0, 0, 0},
        {"no files, offsets in meta", false, metaWithOffsets(), false, 0, 0, 0},
        {"no files, no meta", false, std::nullopt, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // What the recording switches say now makes no difference: the bundle decides.
        for (const bool switches : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (switches ? ", switches on" : ", switches off"));
            AppSettings settings;
            settings.recordNarration = settings.recordSystemAudio = settings.recordWebcam =
                switches;
            settings.narrationGainDb = 2.5;
            settings.systemAudioGainDb = -6;

            const auto narration = PlanInputs::narration(settings, bundle, c.filesPresent, c.meta);
            const auto system = PlanInputs::systemAudio(settings, bundle, c.filesPresent, c.meta);
            const auto webcam = PlanInputs::webcam(settings, bundle, c.filesPresent, c.meta);
            if (!c.expectPlans) {
                EXPECT_FALSE(narration);
                EXPECT_FALSE(system);
                EXPECT_FALSE(webcam);
                continue;
            }
            EXPECT_EQ(narration,
                      (NarrationPlan{(bundle / "narration.wav").string(), c.narrationOffset, 2.5}));
            EXPECT_EQ(system,
                      (NarrationPlan{(bundle / "system.wav").string(), c.systemOffset, -6}));
            ASSERT_TRUE(webcam);
            EXPECT_EQ(webcam->file, (bundle / "webcam.mov").string());
            EXPECT_EQ(webcam->offset, c.webcamOffset);
        }
    }
}

TEST(PlanInputsSideTracks, WebcamBubbleTakesEveryLookFromTheSettings) {
    AppSettings settings;
    settings.webcamCorner = "topRight";
    settings.webcamSize = 0.31;
    settings.webcamShape = "rounded";
    settings.webcamRing = false;
    settings.webcamRoundness = 0.5;  // not the 0.22 a rounded bubble would get by itself
    settings.webcamMirror = true;
    settings.webcamZoom = 1.4;
    settings.webcamShadow = false;
    settings.webcamEnhance = true;
    settings.webcamBlurBackground = true;
    const auto plan = PlanInputs::webcam(settings, "/b.mirvo", true, std::nullopt);
    ASSERT_TRUE(plan);
    WebcamPlan expected;
    expected.file = (std::filesystem::path("/b.mirvo") / "webcam.mov").string();
    expected.corner = "topRight";
    expected.size = 0.31;
    expected.shape = "rounded";
    expected.ring = false;
    expected.roundness = 0.5;
    expected.mirror = true;
    expected.zoom = 1.4;
    expected.shadow = false;
    expected.enhance = true;
    expected.blurBackground = true;
    EXPECT_EQ(*plan, expected);
}

struct CardCase {
    const char* name;
    bool titleCard = true;
    bool endCard = true;
    std::string titleCardText;
    std::string endCardHeading;
    std::string endCardLine;
    PlanInputs::CardSources sources;
    std::optional<std::string> title;  // of the title card; none: no title card
    std::optional<std::string> subtitle;
    std::optional<std::string> endTitle;  // none: no end card
    std::optional<std::string> endSubtitle;
};

const CardCase kCardCases[] = {
    {.name = "blank card text falls back to the video copy's trimmed title",
     .titleCardText = "   ",
     .sources = {"Notes", " \n Ship it faster\t", "Stored title"},
     .title = "Ship it faster",
     .subtitle = "Notes",
     .endTitle = "Thanks for watching",
     .endSubtitle = "Notes"},
    {.name = "without a copy the stored title is used as stored",
     .sources = {std::nullopt, std::nullopt, " My demo "},
     .title = " My demo ",
     .endTitle = "Thanks for watching"},
    {.name = "an empty copy title passes to the stored title",
     .sources = {"Notes", "  ", "Roadmap"},
     .title = "Roadmap",
     .subtitle = "Notes",
     .endTitle = "Thanks for watching",
     .endSubtitle = "Notes"},
    {.name = "only an app name: it is the title and there is no subtitle",
     .sources = {"\u00A0Notes\t", std::nullopt, std::nullopt},
     .title = "Notes",
     .endTitle = "Thanks for watching",
     .endSubtitle = "Notes"},
    {.name = "no source at all", .title = "Demo", .endTitle = "Thanks for watching"},
    {.name = "own text with a different app name below it",
     .titleCardText = "  Quarterly review\n",
     .endCardHeading = " \tTry Notes today\n",
     .endCardLine = "\u2003notes.example\u2003",
     .sources = {"Notes", "Copy title", "Stored title"},
     .title = "Quarterly review",
     .subtitle = "Notes",
     .endTitle = "Try Notes today\n",
     .endSubtitle = "notes.example"},
    {.name = "own text equal to the app name has no subtitle",
     .titleCardText = "Notes",
     .sources = {" Notes ", std::nullopt, std::nullopt},
     .title = "Notes",
     .endTitle = "Thanks for watching",
     .endSubtitle = "Notes"},
    {.name = "title card off, end card on",
     .titleCard = false,
     .endCardHeading = "See you",
     .sources = {"Notes", std::nullopt, std::nullopt},
     .endTitle = "See you",
     .endSubtitle = "Notes"},
    {.name = "title card on, end card off",
     .endCard = false,
     .sources = {"Notes", "Copy", std::nullopt},
     .title = "Copy",
     .subtitle = "Notes"},
    {.name = "both off",
     .titleCard = false,
     .endCard = false,
     .titleCardText = "Ignored",
     .sources = {"Notes", "Copy", "Stored"}},
};

TEST(PlanInputsCards, TitlesAndSubtitlesFromTheSettingsThenTheRecording) {
    for (const CardCase& c : kCardCases) {
        SCOPED_TRACE(c.name);
        AppSettings settings;
        settings.titleCard = c.titleCard;
        settings.endCard = c.endCard;
        settings.titleCardText = c.titleCardText;
        settings.endCardHeading = c.endCardHeading;
        settings.endCardLine = c.endCardLine;
        EXPECT_EQ(PlanInputs::wantsCards(settings), c.titleCard || c.endCard);
        const PlanInputs::Cards cards = PlanInputs::cards(settings, c.sources);
        ASSERT_EQ(cards.title.has_value(), c.title.has_value());
        if (cards.title) {
            EXPECT_EQ(cards.title->title, *c.title);
            EXPECT_EQ(cards.title->subtitle, c.subtitle);
        }
        ASSERT_EQ(cards.end.has_value(), c.endTitle.has_value());
        if (cards.end) {
            EXPECT_EQ(cards.end->title, *c.endTitle);
            EXPECT_EQ(cards.end->subtitle, c.endSubtitle);
        }
    }
}

TEST(PlanInputsCards, EndCardLastsAFifthOfASecondLongerAndBothShareTheLook) {
    AppSettings settings;
    settings.titleCard = settings.endCard = true;
    settings.cardSeconds = 2.2;
    settings.cardDesign = "mono";
    settings.cardAccentHex = "#12AB34";
    const PlanInputs::Cards cards = PlanInputs::cards(settings, {});
    ASSERT_TRUE(cards.title && cards.end);
    EXPECT_EQ(cards.title->duration, 2.2);
    EXPECT_DOUBLE_EQ(cards.end->duration, 2.4);
    for (const TextCard& card : {*cards.title, *cards.end}) {
        EXPECT_EQ(card.design, "mono");
        EXPECT_EQ(card.accentHex, "#12AB34");
    }
}

TEST(PlanInputsExport, MusicTakesTheSettingsGainAndTheCardsAreAdded) {
    AppSettings settings;
    settings.musicGainDb = -18;
    settings.titleCard = true;
    const PlanInputs::Cards cards = PlanInputs::cards(settings, {});

    EditPlan withMusic;
    withMusic.music = MusicPlan{};
    withMusic.music->file = "/b.mirvo/music.m4a";
    withMusic.music->gainDb = -4;
    PlanInputs::finishExportPlan(withMusic, settings, cards);
    ASSERT_TRUE(withMusic.music);
    EXPECT_EQ(withMusic.music->gainDb, -18);
    EXPECT_EQ(withMusic.music->file, "/b.mirvo/music.m4a");
    EXPECT_EQ(withMusic.titleCard, cards.title);
    EXPECT_FALSE(withMusic.endCard);

    EditPlan silent;
    PlanInputs::finishExportPlan(silent, settings, {});
    EXPECT_FALSE(silent.music);
    EXPECT_FALSE(silent.titleCard);
}

TEST(PlanInputsOverrides, DurationIsTheSelectedRecordingsOrEndless) {
    EXPECT_EQ(PlanInputs::overridesDuration(61.5), 61.5);
    EXPECT_EQ(PlanInputs::overridesDuration(std::nullopt), 1'000'000'000);
}

}  // namespace
}  // namespace mirvo::app
