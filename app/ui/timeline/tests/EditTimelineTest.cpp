#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>

#include "app/ui/tests/MusicViewsFixture.h"
#include "app/ui/timeline/EditTimeline.h"
#include "app/ui/timeline/TimelineGeometry.h"
#include "app/ui/timeline/TimelineSources.h"
#include "app/ui/timeline/tests/FakeTimelineSources.h"

namespace mirvo::app {
namespace {

using testing::FakeTimelineEngine;
using testing::FakeTimelineModel;
using timeline::Lane;

// Collects the regions the widget is asked to paint.
class PaintSpy final : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
    std::vector<QRegion> regions;
};

// A timeline 828 wide (lanes 800 wide, from x 14) over 100 s of a 100 s recording, kept from
// 20 s to 80 s: the trim's edges sit at lane x 160 and 640.
class EditTimelineTest : public ::testing::Test {
  protected:
    EditTimelineTest() {
        engine.duration = 100;
        model.recordingDuration = 100;
        model.start = 20;
        model.end = 80;
        view.resize(828, int(timeline::cardHeight(false)));
    }

    QPoint in(Lane lane, double xInLane) const {
        const QRectF r = view.laneRect(lane);
        return QPointF(r.left() + xInLane, r.center().y()).toPoint();
    }

    FakeTimelineEngine engine;
    FakeTimelineModel model;
    EditTimeline view{engine, model};
};

TEST_F(EditTimelineTest, RulerClickPausesThenSeeksUnderThePointer) {
    QTest::mouseClick(&view, Qt::LeftButton, {}, in(Lane::ruler, 200));
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"pause", "seek 25.000000"}));
    engine.calls.clear();
    QTest::mousePress(&view, Qt::LeftButton, {}, in(Lane::ruler, 200));
    QTest::mouseMove(&view, in(Lane::ruler, 400));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, in(Lane::ruler, 400));
    EXPECT_EQ(engine.calls,
              (std::vector<std::string>{"pause", "seek 25.000000", "pause", "seek 50.000000"}));
}

TEST_F(EditTimelineTest, PressNearAnEdgeMovesItAtOnce) {
    QTest::mousePress(&view, Qt::LeftButton, {}, in(Lane::video, 150));
    EXPECT_EQ(model.calls, (std::vector<std::string>{"trimStart 18.750000"}));
    QTest::mouseMove(&view, in(Lane::video, 240));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, in(Lane::video, 240));
    EXPECT_EQ(model.start, 30);
    EXPECT_TRUE(engine.calls.empty());  // edges never move the playhead
}

TEST_F(EditTimelineTest, PressInsideTheWindowSeeksAndMovesOnlyAfterFourPixels) {
    QTest::mousePress(&view, Qt::LeftButton, {}, in(Lane::video, 400));
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"pause", "seek 50.000000"}));
    QTest::mouseMove(&view, in(Lane::video, 404));
    EXPECT_TRUE(model.calls.empty());
    QTest::mouseMove(&view, in(Lane::video, 416));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, in(Lane::video, 416));
    EXPECT_EQ(model.start, 22);
    EXPECT_EQ(model.end, 82);
    EXPECT_EQ(engine.calls.size(), 2u);  // the playhead moved only at the press
}

TEST_F(EditTimelineTest, ResetTrimPutsBothEndsBack) {
    // The pill sits 6 right of the start grabber, its middle 12 below the lane's top.
    QTest::mouseClick(&view, Qt::LeftButton, {},
                      in(Lane::video, 160 + 12 + 6 + 10) - QPoint(0, 16));
    EXPECT_EQ(model.calls, (std::vector<std::string>{"trimStart 0.000000", "trimEnd 100.000000"}));
}

TEST_F(EditTimelineTest, WithoutAPlanThereIsNoPlayhead) {
    engine.duration = 0;
    EXPECT_TRUE(view.playheadStrip().isEmpty());
    engine.duration = 100;
    EXPECT_FALSE(view.playheadStrip().isEmpty());
}

// A playback tick repaints the strip the playhead leaves and the one it enters, nothing more.
TEST_F(EditTimelineTest, TickRepaintsOnlyThePlayheadStrips) {
    engine.playhead = 10;
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    PaintSpy spy;
    view.installEventFilter(&spy);
    engine.playhead = 60;
    engine.tell(TimelineChange::playhead);
    QCoreApplication::processEvents();
    ASSERT_FALSE(spy.regions.empty());
    QRegion painted;
    for (const QRegion& region : spy.regions) painted += region;
    ASSERT_EQ(painted.rectCount(), 2);
    for (const QRect& strip : painted) {
        EXPECT_LE(strip.width(), 16);
        EXPECT_TRUE(strip.contains(QPoint(14 + 80, 60)) || strip.contains(QPoint(14 + 480, 60)))
            << strip.x();
    }
}

// Each thumbnail fills its cell keeping its shape, cut evenly on the sides that overflow: a frame
// green in its middle (half its width, a third of its height) and red around shows green at the
// edges that the cut makes, whether it cuts the sides (narrow cells) or the top and bottom (wide
// cells).
TEST_F(EditTimelineTest, ThumbnailsFillTheirCellsCutToTheirMiddle) {
    model.start = 0;
    model.end = 100;
    QImage frame(240, 120, QImage::Format_RGB32);
    frame.fill(Qt::red);
    QPainter(&frame).fillRect(60, 40, 120, 40, Qt::green);
    const struct {
        int frames;
        bool cutsSides;
    } cases[] = {{16, true}, {2, false}};
    for (qreal ratio : {1.0, 2.0}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.frames << " frames at ratio " << ratio);
            engine.frames.assign(std::size_t(c.frames), frame);
            engine.tell(TimelineChange::thumbnails);
            QImage image(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::black);
            {
                QPainter painter(&image);
                view.paint(painter, view.rect(), ratio);
            }
            const QRectF lane = view.laneRect(Lane::video);
            const double cell = lane.width() / c.frames;
            const QRectF second(lane.left() + cell, lane.top(), cell, lane.height());
            const std::vector<QPointF> edges =
                c.cutsSides ? std::vector<QPointF>{{second.left() + 2, second.center().y()},
                                                   {second.right() - 3, second.center().y()}}
                            : std::vector<QPointF>{{second.center().x(), second.top() + 4},
                                                   {second.center().x(), second.bottom() - 5}};
            for (const QPointF& at : edges) {
                const QRgb pixel = image.pixel((at * ratio).toPoint());
                EXPECT_GT(qGreen(pixel), 200) << at.x() << "," << at.y();
                EXPECT_LT(qRed(pixel), 60) << at.x() << "," << at.y();
            }
        }
    }
}

// With the real model, each trim gesture is one "Trim" undo step, also a window move, which
// writes both ends.
class EditTimelineModelTest : public testing::MusicViewsFixture {
  protected:
    EditTimelineModelTest() {
        // A listed recording, so that the model knows its duration.
        const auto bundle =
            testing::makeBundle(dir.path() / "sessions", "B.mirvo", testing::meta("B"));
        testing::rescanLibrary(*model);
        model->selectSession(bundle);
        engine.duration = model->recordings().selectedItem()->duration;
        view.resize(828, int(timeline::cardHeight(false)));
    }
    QPoint in(double xInLane) const {
        const QRectF r = view.laneRect(Lane::video);
        return QPointF(r.left() + xInLane, r.center().y()).toPoint();
    }
    // Each event on its own pass of the event loop, 0.1 s apart.
    void step() { clock.advance(0.1); }

    FakeTimelineEngine engine;
    LiveTimelineModel timelineModel{*model};
    EditTimeline view{engine, timelineModel};
};

TEST_F(EditTimelineModelTest, EachGestureIsOneTrimStep) {
    const double duration = model->recordings().selectedItem()->duration;
    ASSERT_GT(duration, 4);
    model->editSession().setTrimStart(duration / 4);
    model->editSession().setTrimEnd(duration * 3 / 4);
    clock.advance(5);
    ASSERT_TRUE(model->editSession().undoManager().canUndo());

    QTest::mousePress(&view, Qt::LeftButton, {}, in(400));  // inside: a move
    step();
    for (int x : {420, 440, 460}) {
        QTest::mouseMove(&view, in(x));
        step();
    }
    QTest::mouseRelease(&view, Qt::LeftButton, {}, in(460));
    step();
    EXPECT_GT(model->editSession().edit().trimStart, duration / 4);
    EXPECT_EQ(model->editSession().undoManager().undoActionName(), "Trim");
    model->editSession().undoManager().undo();
    EXPECT_DOUBLE_EQ(model->editSession().edit().trimStart, duration / 4);
    EXPECT_DOUBLE_EQ(model->editSession().edit().trimEnd, duration * 3 / 4);
}

}  // namespace
}  // namespace mirvo::app
