#include "app/ui/timeline/CaptionEdits.h"

#include <gtest/gtest.h>
#include <algorithm>

namespace mirvo::app::captions {
namespace {

const std::vector<TranscriptSegment> kLines = {{0.5, 2.0, "Open the settings"},
                                               {2.5, 4.0, " \t "},
                                               {5.0, 5.01, "Done"},
                                               {7.25, 11.9, "pick a theme"}};

TEST(CaptionEdits, ChipsSkipBlankCaptionsAndKeepTheTranscriptsIndices) {
    // 10 points a second, and the lane ends at 100.
    const auto toX = [](double t) { return std::clamp(t * 10, 0.0, 100.0); };
    const auto placed = chips(kLines, toX);
    const std::vector<Chip> expected = {{0, 5, 15}, {2, 50, kMinChipWidth}, {3, 72.5, 27.5}};
    EXPECT_EQ(placed, expected);

    // Before the axis starts: x = 0; past its end: x = the lane's width.
    const std::vector<TranscriptSegment> outside = {{-3, 1, "early"}, {20, 22, "late"}};
    EXPECT_EQ(chips(outside, toX),
              (std::vector<Chip>{{0, 0, kMinChipWidth}, {1, 100, kMinChipWidth}}));
    EXPECT_FALSE(isBlank("\n"));  // only spaces and tabs hide a caption
}

TEST(CaptionEdits, TooltipAndEditorHeader) {
    EXPECT_EQ(tooltip("Done"), QStringLiteral("Done\n\nClick to edit this caption"));
    EXPECT_EQ(editorHeader(kLines[3]), QString::fromUtf8("0:07 – 0:11"));
}

TEST(CaptionEdits, ACommitStoresTheTrimmedDraftOnTheCaptionOpened) {
    const OpenCaption open = opened(kLines, 3);
    const auto saved = committed(kLines, open, QStringLiteral("  choose a theme\n "));
    ASSERT_TRUE(saved);
    std::vector<TranscriptSegment> expected = kLines;
    expected[3].text = "choose a theme";
    EXPECT_EQ(*saved, expected);

    const auto removed = committed(kLines, open, QString());
    ASSERT_TRUE(removed);
    EXPECT_EQ((*removed)[3], (TranscriptSegment{7.25, 11.9, ""}));
    EXPECT_EQ(removed->size(), kLines.size());  // the emptied caption keeps its place and times
}

TEST(CaptionEdits, ACommitThatChangesNothingOrComesAfterTheTranscriptChangedStoresNothing) {
    const OpenCaption open = opened(kLines, 3);
    EXPECT_FALSE(committed(kLines, open, QStringLiteral("pick a theme")));
    EXPECT_FALSE(committed(kLines, open, QStringLiteral("pick a theme \n")));

    std::vector<TranscriptSegment> shorter(kLines.begin(), kLines.begin() + 3);
    EXPECT_FALSE(committed(shorter, open, QStringLiteral("x")));
    std::vector<TranscriptSegment> moved = kLines;
    moved[3].start = 7.0;  // transcribed again: index 3 is another caption now
    EXPECT_FALSE(committed(moved, open, QStringLiteral("x")));
    EXPECT_FALSE(committed(kLines, OpenCaption{-1, 0, 0}, QStringLiteral("x")));
}

}  // namespace
}  // namespace mirvo::app::captions
