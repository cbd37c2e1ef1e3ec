#include "app/ui/timeline/WaveformBars.h"

#include <gtest/gtest.h>

namespace mirvo::app::waveform {
namespace {

TEST(WaveformBars, TheLoudestFillsTheLaneButFourPointsEachSide) {
    const auto rects = bars({0.5f, 0.25f, 0.0f, 1.0f}, QSizeF(40, 34));
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0], QRectF(0.5, 17 - 6.5, 9, 13));
    EXPECT_EQ(rects[1], QRectF(10.5, 17 - 3.25, 9, 6.5));
    EXPECT_EQ(rects[2], QRectF(20.5, 16, 9, 2));  // silence keeps a 2-point bar
    EXPECT_EQ(rects[3], QRectF(30.5, 4, 9, 26));
}

TEST(WaveformBars, SilenceDrawsTwoPointBarsAndQuietAudioIsMagnifiedTwentyTimesAtMost) {
    for (const QRectF& r : bars(std::vector<float>(480, 0.0f), QSizeF(1112, 34)))
        EXPECT_EQ(r.height(), 2) << r.x();
    // 0.01 against the floor of 0.05: a fifth of the lane, not all of it.
    const auto quiet = bars({0.01f}, QSizeF(100, 34));
    EXPECT_NEAR(quiet[0].height(), 26 * 0.2, 1e-6);
}

TEST(WaveformBars, ANarrowLaneStillDrawsOnePointBars) {
    const auto rects = bars(std::vector<float>(480, 0.5f), QSizeF(200, 34));
    ASSERT_EQ(rects.size(), 480u);
    EXPECT_EQ(rects[479].width(), 1);
    EXPECT_TRUE(bars({}, QSizeF(200, 34)).empty());
}

TEST(WaveformBars, EmptyNoteSaysWhyThereIsNoWaveform) {
    EXPECT_EQ(emptyNote(true), QString::fromUtf8("Mixing…"));
    EXPECT_EQ(emptyNote(false), QStringLiteral("No music, narration or system audio"));
}

}  // namespace
}  // namespace mirvo::app::waveform
