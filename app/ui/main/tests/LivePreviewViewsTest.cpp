#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/model/tests/FakeClock.h"
#include "app/preview/LivePreviewEngine.h"
#include "app/preview/tests/LivePreviewEngineProbe.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/main/LiveFrameView.h"
#include "app/ui/main/LivePreviewPane.h"

namespace mirvo::app {
namespace {

using Probe = LivePreviewEngineProbe;
using State = LivePreviewEngine::State;

// An engine that stands still on a fake clock; `makeReady` gives it an edit of its own.
class PreviewViewsTest : public ::testing::Test {
  protected:
    // Ready with a plan of `seconds` at `fps`, as a finished load and planning leave it.
    void makeReady(double seconds = 10, double fps = 30) {
        Probe::setState(engine, State::ready());
        EditPlan plan;
        plan.output = {1280, 720, fps};
        plan.timeRemap = {{0, seconds, 1}};
        Probe::applyPlans(engine, plan);
    }

    testing::FakeClock clock;
    LivePreviewEngine engine{clock};
};

// --- Scrolling over the picture ---

struct Scroll {
    QPoint pixels;
    QPoint angle;
    Qt::ScrollPhase phase = Qt::NoScrollPhase;
    unsigned long ms = 0;
};

struct ScrollCase {
    const char* name;
    std::vector<Scroll> events;
    std::vector<int> steps;  // what onStep was called with, in order
    double accumulated;      // frames of travel left over
    bool lastAccepted;       // false: the event goes on to the view around the picture
};

const ScrollCase kScrollCases[] = {
    {"slow swipe steps once its travel reaches a frame, keeping the rest",
     {{{5, 0}, {}, Qt::ScrollBegin, 0}, {{2, 0}, {}, Qt::ScrollUpdate, 10}},
     {1},
     1.0 / 6,
     true},
    {"a new gesture starts from nothing",
     {{{5, 0}, {}, Qt::ScrollBegin, 0}, {{5, 0}, {}, Qt::ScrollBegin, 20}},
     {},
     5.0 / 6,
     true},
    {"a begin without travel still starts afresh",
     {{{5, 0}, {}, Qt::ScrollUpdate, 0},
      {{}, {}, Qt::ScrollBegin, 5},
      {{2, 0}, {}, Qt::ScrollUpdate, 10}},
     {},
     2.0 / 6,
     true},
    {"travel within 150 ms belongs to one gesture",
     {{{5, 0}, {}, Qt::NoScrollPhase, 0}, {{5, 0}, {}, Qt::NoScrollPhase, 150}},
     {1},
     4.0 / 6,
     true},
    {"a longer pause starts another gesture",
     {{{5, 0}, {}, Qt::NoScrollPhase, 0}, {{5, 0}, {}, Qt::NoScrollPhase, 151}},
     {},
     5.0 / 6,
     true},
    {"fast travel steps several frames at once, backwards too",
     {{{-13, 0}, {}, Qt::ScrollUpdate, 0}},
     {-2},
     -1.0 / 6,
     true},
    {"smooth wheel without pixels travels an eighth of its angle",
     {{{}, {40, 0}, Qt::NoScrollPhase, 0}, {{}, {16, 0}, Qt::NoScrollPhase, 10}},
     {1},
     1.0 / 6,
     true},
    {"mostly vertical travel is left to the view around",
     {{{2, 5}, {}, Qt::ScrollUpdate, 0}},
     {},
     0,
     false},
    {"the coasting after a swipe steps nothing",
     {{{30, 0}, {}, Qt::ScrollMomentum, 0}},
     {},
     0,
     true},
    {"a wheel notch steps one frame",
     {{{}, {0, 120}, Qt::NoScrollPhase, 0}, {{}, {0, -120}, Qt::NoScrollPhase, 5}},
     {1, -1},
     0,
     true},
    {"a notch of any size steps one frame, sideways first",
     {{{}, {0, -360}, Qt::NoScrollPhase, 0}, {{}, {-240, 120}, Qt::NoScrollPhase, 5}},
     {-1, -1},
     0,
     true},
    {"no travel at all does nothing", {{{}, {}, Qt::NoScrollPhase, 0}}, {}, 0, true},
};

TEST_F(PreviewViewsTest, ScrollingOverThePictureStepsFrames) {
    for (const ScrollCase& c : kScrollCases) {
        SCOPED_TRACE(c.name);
        LiveFrameView view(engine);
        view.resize(320, 180);
        std::vector<int> steps;
        view.onStep = [&steps](int frames) { steps.push_back(frames); };
        bool accepted = true;
        for (const Scroll& s : c.events) {
            QWheelEvent event(QPointF(160, 90), QPointF(160, 90), s.pixels, s.angle, Qt::NoButton,
                              Qt::NoModifier, s.phase, false);
            event.setTimestamp(s.ms);
            QCoreApplication::sendEvent(&view, &event);
            accepted = event.isAccepted();
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_NEAR(view.accumulated(), c.accumulated, 1e-9);
        EXPECT_EQ(accepted, c.lastAccepted);
    }
}

// The picture fills with the engine's frame, fitted and centred on black, and turns black again
// when a load takes the frame away.
TEST_F(PreviewViewsTest, FrameViewPaintsTheEnginesFrameFittedOnBlack) {
    LiveFrameView view(engine);
    view.resize(200, 200);
    QImage frame(160, 90, QImage::Format_RGB32);
    frame.fill(Qt::white);
    emit engine.frameChanged(frame);
    QImage shown = view.grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(100, 100)), QColor(Qt::white));
    // 16:9 in a square: bars above and below, none at the sides.
    EXPECT_EQ(QColor(shown.pixel(100, 20)), QColor(Qt::black));
    EXPECT_EQ(QColor(shown.pixel(100, 180)), QColor(Qt::black));
    EXPECT_EQ(QColor(shown.pixel(2, 100)), QColor(Qt::white));

    emit engine.frameChanged(QImage());
    shown = view.grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(100, 100)), QColor(Qt::black));
}

// --- The pane ---

class PreviewPaneTest : public PreviewViewsTest {
  protected:
    PreviewPaneTest() { pane.resize(640, 420); }

    template <typename T>
    T* child(const char* name) const {
        return pane.findChild<T*>(QString::fromLatin1(name));
    }
    bool shows(const QWidget* w) const { return w->isVisibleTo(&pane); }

    LivePreviewPane pane{engine, 16.0 / 9.0};
};

// The overlay says what the engine is doing: preparing with its progress, the failure verbatim
// in red, nothing once there is a picture to see.
TEST_F(PreviewPaneTest, OverlayFollowsTheEnginesState) {
    auto* progress = pane.findChild<QProgressBar*>();
    ASSERT_NE(progress, nullptr);
    auto* preparingText = child<QLabel>("preparingText");
    auto* failed = child<QLabel>("failedText");
    ASSERT_NE(preparingText, nullptr);
    ASSERT_NE(failed, nullptr);
    QWidget* preparingOverlay = progress->parentWidget();

    Probe::setState(engine, State::preparing(0.4));
    EXPECT_TRUE(shows(preparingOverlay));
    EXPECT_EQ(preparingText->text(), QStringLiteral("Preparing preview…"));
    EXPECT_DOUBLE_EQ(double(progress->value()) / progress->maximum(), 0.4);
    EXPECT_EQ(progress->width(), 180);
    EXPECT_FALSE(shows(failed));

    const QString message = QStringLiteral("The preview could not be made: <b>screen.mov</b> & co");
    Probe::setState(engine, State::failedWith(message));
    EXPECT_FALSE(shows(preparingOverlay));
    EXPECT_TRUE(shows(failed));
    EXPECT_EQ(failed->text(), message);
    EXPECT_EQ(failed->textFormat(), Qt::PlainText);
    const QColor red = failed->palette().color(QPalette::WindowText);
    EXPECT_GT(red.red(), 200);
    EXPECT_LT(red.green(), 100);
    EXPECT_LT(red.blue(), 100);

    for (const State& quiet : {State::ready(), State::empty()}) {
        Probe::setState(engine, quiet);
        EXPECT_FALSE(shows(preparingOverlay));
        EXPECT_FALSE(shows(failed));
    }
}

// The time labels read m:ss.s, and "0:00" where the time is not a number.
TEST_F(PreviewPaneTest, TimeLabelsStampThePlayhead) {
    auto* time = child<QLabel>("currentTime");
    ASSERT_NE(time, nullptr);
    const struct {
        double t;
        const char* text;
    } cases[] = {{0, "0:00.0"},
                 {5, "0:05.0"},
                 {75.3, "1:15.3"},
                 {600, "10:00.0"},
                 {std::numeric_limits<double>::quiet_NaN(), "0:00"},
                 {std::numeric_limits<double>::infinity(), "0:00"}};
    for (const auto& c : cases) {
        Probe::setTOut(engine, c.t);
        EXPECT_EQ(time->text().toStdString(), c.text) << c.t;
    }
    makeReady(75.3);
    EXPECT_EQ(child<QLabel>("totalTime")->text(), QStringLiteral("1:15.3"));
}

// The slider spans the edit (at least 0.1 s) and puts the playhead where it is moved, inside it.
TEST_F(PreviewPaneTest, SliderSpansTheEditAndMovesThePlayhead) {
    auto* slider = child<QSlider>("position");
    ASSERT_NE(slider, nullptr);
    const auto seconds = [slider](int value) {
        return double(value) / LivePreviewPane::kSliderScale;
    };

    Probe::setState(engine, State::ready());  // no edit yet: duration 0
    EXPECT_DOUBLE_EQ(seconds(slider->minimum()), 0);
    EXPECT_DOUBLE_EQ(seconds(slider->maximum()), 0.1);
    slider->setValue(slider->maximum() / 2);
    EXPECT_EQ(engine.tOut(), 0);
    EXPECT_EQ(slider->value(), 0);

    makeReady(10);
    EXPECT_DOUBLE_EQ(seconds(slider->maximum()), 10);
    slider->setValue(4'000);
    EXPECT_DOUBLE_EQ(engine.tOut(), 4);
    EXPECT_EQ(child<QLabel>("currentTime")->text(), QStringLiteral("0:04.0"));
    // Moving the playhead does not pause.
    engine.play();
    slider->setValue(6'000);
    EXPECT_DOUBLE_EQ(engine.tOut(), 6);
    EXPECT_TRUE(engine.isPlaying());
    // The playhead moved by the engine moves the slider.
    Probe::setTOut(engine, 2.5);
    EXPECT_EQ(slider->value(), 2'500);
}

// A click on the slider's groove jumps to the clicked time, wherever the handle was; a drag from
// there goes on moving it.
TEST_F(PreviewPaneTest, AClickOnTheSliderJumpsToTheClickedTime) {
    makeReady(15.2);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    auto* slider = child<QSlider>("position");
    ASSERT_NE(slider, nullptr);
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->value();
    const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                         QStyle::SC_SliderGroove, slider);
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                         QStyle::SC_SliderHandle, slider);
    // Where the handle's centre lands for a time: the groove less the handle's own length.
    const auto at = [&](double fraction) {
        const int span = groove.width() - handle.width();
        return QPoint(groove.left() + handle.width() / 2 + int(std::lround(fraction * span)),
                      groove.center().y());
    };
    const double step = 15.2 / (groove.width() - handle.width());  // a pixel's worth of time
    for (const double fraction : {0.8, 0.25, 0.95}) {
        QTest::mouseClick(slider, Qt::LeftButton, {}, at(fraction));
        EXPECT_NEAR(engine.tOut(), fraction * 15.2, 2 * step) << fraction;
    }
    QTest::mousePress(slider, Qt::LeftButton, {}, at(0.5));
    QTest::mouseMove(slider, at(0.6));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at(0.6));
    EXPECT_NEAR(engine.tOut(), 0.6 * 15.2, 2 * step);
}

// Space plays and pauses (the button shows which), the arrows step a frame with the position
// hint, Shift with them jumps five seconds; a click on the picture plays and pauses too.
TEST_F(PreviewPaneTest, KeysAndClicksDriveTheTransport) {
    makeReady(10, 30);
    pane.show();
    pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    auto* play = child<QToolButton>("playButton");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->accessibleName(), QStringLiteral("Play"));
    EXPECT_FALSE(play->icon().isNull());

    QTest::keyClick(&pane, Qt::Key_Space);
    EXPECT_TRUE(engine.isPlaying());
    EXPECT_EQ(play->accessibleName(), QStringLiteral("Pause"));
    QTest::keyClick(&pane, Qt::Key_Space);
    EXPECT_FALSE(engine.isPlaying());

    Probe::setTOut(engine, 1.0);
    QTest::keyClick(&pane, Qt::Key_Right);
    EXPECT_NEAR(engine.tOut(), 31.0 / 30, 1e-9);
    auto* hint = child<QLabel>("scrubHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(shows(hint));
    EXPECT_EQ(hint->text(), QStringLiteral("0:01.0 · frame 31"));
    QTest::keyClick(&pane, Qt::Key_Left);
    EXPECT_NEAR(engine.tOut(), 1.0, 1e-9);
    // The hint fades away once the engine drops it.
    clock.advance(1.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shows(hint); }, 2'000));

    Probe::setTOut(engine, 3.0);
    QTest::keyClick(&pane, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(engine.tOut(), 0);
    Probe::setTOut(engine, 8.0);
    QTest::keyClick(&pane, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(engine.tOut(), 10);

    auto* frame = pane.findChild<LiveFrameView*>();
    ASSERT_NE(frame, nullptr);
    Probe::setTOut(engine, 2.0);
    QTest::mouseClick(frame, Qt::LeftButton);
    EXPECT_TRUE(engine.isPlaying());
    EXPECT_TRUE(frame->hasFocus());  // the keys now reach the preview, not a text field
    QTest::mouseClick(frame, Qt::LeftButton);
    EXPECT_FALSE(engine.isPlaying());
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_TRUE(engine.isPlaying());
}

// The picture keeps the edit's shape inside whatever space the pane has.
TEST_F(PreviewPaneTest, PictureKeepsTheEditsShape) {
    auto* frame = pane.findChild<LiveFrameView*>();
    ASSERT_NE(frame, nullptr);
    for (const double aspect : {16.0 / 9.0, 404.0 / 720.0, 1.0}) {
        pane.setAspect(aspect);
        for (const QSize size : {QSize(640, 420), QSize(300, 600)}) {
            pane.resize(size);
            pane.show();
            QCoreApplication::processEvents();
            EXPECT_NEAR(double(frame->width()) / frame->height(), aspect, 0.02) << aspect;
            EXPECT_LE(frame->width(), size.width());
            EXPECT_LT(frame->height(), size.height());
        }
    }
}

// --- Symbols ---

// Each symbol is drawn sharp at the pixel ratio asked for, in the colour asked for.
TEST(IconSet, SymbolsRenderAtThePixelRatioInTheirColour) {
    const QColor red(200, 20, 20);
    const QPixmap play = IconSet::pixmap(IconSet::Symbol::play, QSize(14, 14), 2.0, red);
    ASSERT_FALSE(play.isNull());
    EXPECT_EQ(play.size(), QSize(28, 28));
    EXPECT_EQ(play.devicePixelRatio(), 2.0);
    const QImage p = play.toImage();
    EXPECT_EQ(p.pixelColor(14, 14), red);       // the triangle's body
    EXPECT_EQ(p.pixelColor(27, 1).alpha(), 0);  // outside it
    const QImage pause = IconSet::pixmap(IconSet::Symbol::pause, QSize(14, 14), 1.0, red).toImage();
    ASSERT_FALSE(pause.isNull());
    EXPECT_EQ(pause.pixelColor(7, 7).alpha(), 0);  // between the bars
    EXPECT_EQ(pause.pixelColor(4, 7), red);        // a bar
    // A button asks the icon for device pixels: it draws them, not a scaled-up small picture.
    const QPixmap button = IconSet::icon(IconSet::Symbol::play, red).pixmap(QSize(14, 14), 2.0);
    EXPECT_EQ(button.size(), QSize(28, 28));
    EXPECT_EQ(button.devicePixelRatio(), 2.0);
    EXPECT_EQ(button.toImage().pixelColor(14, 14), red);
}

// Every symbol has a drawing that reads: some of it in the colour, some of it clear.
TEST(IconSet, EverySymbolDrawsAShape) {
    const QColor red(200, 20, 20);
    ASSERT_EQ(IconSet::all().back(), IconSet::Symbol::square);  // the list is complete
    for (const IconSet::Symbol symbol : IconSet::all()) {
        const QImage image = IconSet::pixmap(symbol, QSize(24, 24), 1.0, red).toImage();
        ASSERT_FALSE(image.isNull()) << IconSet::path(symbol).toStdString();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) inked += image.pixelColor(x, y).alpha() > 200;
        EXPECT_GT(inked, 24) << IconSet::path(symbol).toStdString();
        EXPECT_LT(inked, 24 * 24 * 3 / 4) << IconSet::path(symbol).toStdString();
    }
}

// Painted views ask for their symbols on every paint: a second ask is the picture drawn the first
// time, and another colour or size is a picture of its own.
TEST(IconSet, ASymbolIsDrawnOnceForEachLook) {
    const QColor red(200, 20, 20);
    const QPixmap first = IconSet::pixmap(IconSet::Symbol::play, QSize(16, 16), 2.0, red);
    EXPECT_EQ(IconSet::pixmap(IconSet::Symbol::play, QSize(16, 16), 2.0, red).cacheKey(),
              first.cacheKey());
    const QPixmap blue = IconSet::pixmap(IconSet::Symbol::play, QSize(16, 16), 2.0, Qt::blue);
    EXPECT_NE(blue.cacheKey(), first.cacheKey());
    EXPECT_EQ(blue.toImage().pixelColor(16, 16), QColor(Qt::blue));
    EXPECT_EQ(IconSet::pixmap(IconSet::Symbol::play, QSize(20, 20), 2.0, red).size(),
              QSize(40, 40));
}

}  // namespace
}  // namespace mirvo::app
