#include <gtest/gtest.h>

#include "planner/EditPlanner.h"

namespace {

using namespace mirvo;
using namespace mirvo::EditPlanner;

const RemapCurve kWithCut({{0, 5, 1}, {8, 30, 1}}, 0.35);  // 5–8 s cut: output = source − 3 after 8

TEST(Captions, PlacementAndSkips) {
    struct Case {
        const char* what;
        TranscriptSegment segment;
        std::vector<CaptionChip> chips;
    };
    const Case cases[] = {
        {"a plain phrase", {1, 2.5, "  Open the menu \n"}, {{1, 2.5, "Open the menu"}}},
        {"white space only", {1, 2, " \n\t "}, {}},
        {"middle inside a cut", {4, 9, "gone"}, {}},
        {"a short word shows for 0.3 s", {10, 10.1, "Yes"}, {{7, 7.3, "Yes"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto chips = buildCaptions({c.segment}, kWithCut);
        ASSERT_EQ(chips.size(), c.chips.size());
        for (std::size_t i = 0; i < chips.size(); ++i) {
            EXPECT_EQ(chips[i].text, c.chips[i].text);
            EXPECT_NEAR(chips[i].tOut, c.chips[i].tOut, 1e-9);
            EXPECT_NEAR(chips[i].tOutEnd, c.chips[i].tOutEnd, 1e-9);
        }
    }
}

TEST(Captions, LongPhrasesShareTheirTimeByLength) {
    const std::string first(60, 'a');
    const std::string second(30, 'b');
    const auto chips = buildCaptions({{20, 29, first + " " + second}, {10, 11, "earlier"}}, kWithCut);
    ASSERT_EQ(chips.size(), 3u);
    EXPECT_EQ(chips[0].text, "earlier");  // sorted by output time
    EXPECT_EQ(chips[1].text, first);
    EXPECT_NEAR(chips[1].tOut, 17, 1e-9);
    EXPECT_NEAR(chips[1].tOutEnd, 17 + 9.0 * 60 / 90, 1e-9);
    EXPECT_NEAR(chips[2].tOut, chips[1].tOutEnd, 1e-12);
    EXPECT_NEAR(chips[2].tOutEnd, 26, 1e-9);
}

TEST(SplitCaption, GreedyLinesAtSpaces) {
    const std::string word40(40, 'w');
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"fits", "short text", {"short text"}},
        {"exactly 80", std::string(80, 'x'), {std::string(80, 'x')}},
        {"81 characters split at a space",
         word40 + " " + word40.substr(0, 39) + " z",
         {word40 + " " + word40.substr(0, 39), "z"}},
        {"a 100-character word stays whole", "a " + std::string(100, 'l') + " b",
         {"a", std::string(100, 'l'), "b"}},
        {"runs of spaces drop empty words", word40.substr(1) + "     " + word40 + "  x",
         {word40.substr(1) + " " + word40, "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(splitCaption(c.text, 80), c.pieces);
    }
    // Counted as users see characters: 80 accented letters in decomposed form are 80, not 160.
    std::string accented;
    for (int i = 0; i < 80; ++i) accented += "e\xCC\x81";
    EXPECT_EQ(splitCaption(accented, 80).size(), 1u);
}

TEST(Chapters, PlacedAheadAndSpacedApart) {
    SemanticNotes notes;
    notes.chapters = {{0.3, "Intro"}, {3.4, "Too close"}, {6, "Cut away"}, {12, "Setup"},
                      {15.3, "Next"}};
    const auto markers = buildChapters(notes, kWithCut);
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[0].title, "Intro");
    EXPECT_EQ(markers[0].tOut, 0);  // 0.3 − 0.4 clamps at 0
    EXPECT_EQ(markers[1].title, "Setup");
    EXPECT_NEAR(markers[1].tOut, 8.6, 1e-9);
    EXPECT_EQ(markers[2].title, "Next");
    EXPECT_NEAR(markers[2].tOut, 11.9, 1e-9);
}

TEST(MusicPlan, StartsOnTheBeatNearestTheChosenStart) {
    struct Case {
        const char* what;
        BeatGrid grid;
        double start, end;
        double offset;
        std::optional<double> playDuration;
    };
    const Case cases[] = {
        {"section start between beats", {120, 0.5, 0.1, 180}, 10.3, 0, 10.1, std::nullopt},
        {"a half beat rounds away from zero", {120, 0.5, 0.1, 180}, 10.35, 0, 10.6, std::nullopt},
        {"phase after the start", {120, 0.5, 2.0, 180}, 1.0, 0, 2.0, std::nullopt},
        {"period too short to follow", {400, 0.15, 0.1, 180}, 10.3, 0, 0.1, std::nullopt},
        {"a section end gives a play length", {120, 0.5, 0.1, 180}, 10.3, 40, 10.1, 29.9},
        {"a section under 2 s has none", {120, 0.5, 0.1, 180}, 10.3, 12.3, 10.1, std::nullopt},
    };
    const RemapCurve remap({{0, 60, 1}}, 0.35);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MusicPlan plan = buildMusicPlan({"/m/track.m4a", c.grid, c.start, c.end},
                                              {{0, 60, 1}}, {}, remap);
        EXPECT_EQ(plan.file, "/m/track.m4a");
        EXPECT_NEAR(plan.sourceOffset, c.offset, 1e-9);
        ASSERT_EQ(plan.playDuration.has_value(), c.playDuration.has_value());
        if (plan.playDuration) {
            EXPECT_NEAR(*plan.playDuration, *c.playDuration, 1e-9);
        }
    }
}

TEST(MusicPlan, LevelsAndFades) {
    const MusicInfo music{"/m.m4a", {120, 0.5, 0, 100}, 0, 0};
    const MusicPlan quiet = buildMusicPlan(music, {{0, 5, 1}}, {}, RemapCurve({{0, 5, 1}}, 0.35));
    EXPECT_EQ(quiet.gainDb, -11);
    EXPECT_EQ(quiet.fadeIn, 0.4);
    EXPECT_NEAR(quiet.fadeOut, 0.6, 1e-9);
    // Speech anywhere lowers the bed, even speech the edit cut away.
    const MusicPlan underSpeech =
        buildMusicPlan(music, {{0, 60, 1}}, {{100, 101}}, RemapCurve({{0, 60, 1}}, 0.35));
    EXPECT_EQ(underSpeech.gainDb, -16);
    EXPECT_EQ(underSpeech.fadeOut, 1.8);
    EXPECT_TRUE(underSpeech.duckPoints.empty());
}

TEST(MusicPlan, DucksUnderFastStretchesAndSpeech) {
    // Real time 0–4, typing at 2.4 over 4–8.8 (2 s out), scroll at 1.6 over 8.8–10, then real time.
    const std::vector<SpeedSegment> segments{{0, 4, 1}, {4, 8.8, 2.4}, {8.8, 10.4, 1.6}, {10.4, 20, 1}};
    const RemapCurve remap(segments, 0.35);
    const MusicInfo music{"/m.m4a", {120, 0.5, 0, 100}, 0, 0};
    // Speech over the end of the typing and into real time, and speech that was cut.
    const std::vector<Range> speech{{-0.5, 1.0}, {7, 12}, {30, 31}};
    const MusicPlan plan = buildMusicPlan(music, segments, speech, remap);
    struct Point {
        double t;
        double gainDb;
    };
    const std::vector<Point> expected{
        {remap.outputTime(0), -9},     // speech from 0 (its padded start clamps at 0)
        {remap.outputTime(1.0), 0},
        {remap.outputTime(4), -6},     // typing speed-up
        {remap.outputTime(7), -9},     // speech starts inside it: the deeper duck holds
        {remap.outputTime(8.8), -9},   // typing ends; speech still holds
        {remap.outputTime(12), 0},
    };
    ASSERT_EQ(plan.duckPoints.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(plan.duckPoints[i].tOut, expected[i].t, 1e-12);
        EXPECT_EQ(plan.duckPoints[i].gainDb, expected[i].gainDb);
    }
}

}  // namespace
