#include "app/ui/inspector/MusicTrimBar.h"

#include <gtest/gtest.h>
#include <QTest>
#include <vector>

#include "app/ui/tests/MusicViewsFixture.h"

namespace mirvo::app {
namespace {

// 600 pixels wide: on a 60 s track each second is 10 pixels.
constexpr int kWidth = 600;
constexpr int kBarHeight = 22;

class MusicTrimBarTest : public testing::MusicViewsFixture {
  protected:
    void SetUp() override {
        bar.resize(kWidth, bar.sizeHint().height());
        bar.show();
    }

    // Presses at the first x, moves through the others and lets go at the last.
    void drag(const std::vector<int>& xs) {
        const int y = kBarHeight / 2;
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(xs.front(), y));
        for (std::size_t i = 1; i < xs.size(); ++i) QTest::mouseMove(&bar, QPoint(xs[i], y));
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(xs.back(), y));
    }

    MusicTrimBar bar{model->editSession(), kBarHeight};
};

struct DragCase {
    const char* what;
    double duration, start, end;  // the track and the section before the drag
    std::vector<int> xs;
    double expectedStart, expectedEnd;
};

TEST_F(MusicTrimBarTest, DragMovesTheNearerHandleWithinTheTrack) {
    const DragCase cases[] = {
        {"a click left of the middle moves the start", 60, 0, 0, {200}, 20, 0},
        {"a click right of the middle moves the end", 60, 0, 0, {400}, 0, 40},
        {"halfway between the handles the start moves", 60, 10, 50, {300}, 30, 50},
        {"the end stops 4 s after the start", 60, 20, 0, {590, 300, 100}, 20, 24},
        {"the start stops 4 s before the end", 60, 0, 0, {10, 300, 590}, 56, 0},
        {"the start stops 4 s before the end set", 60, 0, 30, {10, 500}, 26, 30},
        {"an end past the track counts as the track's end", 60, 0, 70, {10, 590}, 56, 70},
        {"left of the bar is the track's beginning", 60, 20, 0, {200, -50}, 0, 0},
        {"right of the bar is the track's length", 60, 0, 30, {300, 900}, 0, 60},
        {"a track shorter than 4 s keeps the start at 0", 3, 1, 0, {300}, 0, 0},
        {"a track shorter than 4 s still gets 4 s of end", 3, 0, 0, {500}, 0, 4},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        model->editSession().setMusicDuration(c.duration);
        model->editSession().setMusicStart(c.start);
        model->editSession().setMusicEnd(c.end);
        drag(c.xs);
        EXPECT_DOUBLE_EQ(model->editSession().edit().musicStart, c.expectedStart);
        EXPECT_DOUBLE_EQ(model->editSession().edit().musicEnd, c.expectedEnd);
    }
}

TEST_F(MusicTrimBarTest, OneDragIsOneUndoStepBackToWhereItBegan) {
    model->editSession().setMusicDuration(60);
    model->editSession().undoManager().removeAllActions();
    drag({100, 150, 200, 250});
    EXPECT_DOUBLE_EQ(model->editSession().edit().musicStart, 25);
    clock.runPending();  // the event loop's pass ends: the step is complete
    EXPECT_EQ(model->editSession().undoManager().undoActionName(), QStringLiteral("Music Section"));
    model->editSession().undoManager().undo();
    EXPECT_DOUBLE_EQ(model->editSession().edit().musicStart, 0);
    EXPECT_FALSE(model->editSession().undoManager().canUndo());
}

TEST_F(MusicTrimBarTest, BelowTheBarTakesNoPress) {
    model->editSession().setMusicDuration(60);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(200, kBarHeight + 4));
    EXPECT_DOUBLE_EQ(model->editSession().edit().musicStart, 0);
    EXPECT_DOUBLE_EQ(model->editSession().edit().musicEnd, 0);
}

TEST(MusicTrimBarStamp, WholeMinutesAndSecondsTruncated) {
    const std::pair<double, const char*> cases[] = {
        {59.9, "0:59"}, {61, "1:01"}, {600, "10:00"}, {3600, "60:00"}, {0, "0:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(MusicTrimBar::stamp(seconds), QString::fromLatin1(text)) << seconds;
}

}  // namespace
}  // namespace mirvo::app
