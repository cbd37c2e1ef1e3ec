// The countdown and stop panels, the area picker and the tray menu on the offscreen
// platform: their texts and geometry as pure functions, their buttons and keys through QTest.
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <optional>
#include <vector>

#include "app/ui/capture/AreaPicker.h"
#include "app/ui/capture/CountdownPanel.h"
#include "app/ui/capture/PillButton.h"
#include "app/ui/capture/StopPanel.h"
#include "app/ui/capture/WidgetRecordingPanels.h"

namespace mirvo::app {
namespace {

TEST(StopPanel, ElapsedTextIsWholeMinutesAndTwoDigitSeconds) {
    const QDateTime started = QDateTime::fromSecsSinceEpoch(1'741'356'309, Qt::UTC);
    const struct {
        qint64 ms;
        const char* text;
    } cases[] = {{0, "0:00"},        {999, "0:00"},        {59'000, "0:59"},
                 {59'999, "0:59"},   {60'000, "1:00"},     {65'000, "1:05"},
                 {720'000, "12:00"}, {3'600'000, "60:00"}, {-5'000, "0:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(elapsedText(started, started.addMSecs(c.ms)), QString::fromUtf8(c.text)) << c.ms;
}

// The next redraw comes just after the next whole second since the start, also before it.
TEST(StopPanel, TheTimeTurnsOverJustAfterEachWholeSecond) {
    const QDateTime started = QDateTime::fromSecsSinceEpoch(1'741'356'309, Qt::UTC);
    const struct {
        qint64 ms;
        int wait;
    } cases[] = {{0, 1001}, {1, 1000}, {999, 2}, {2'300, 701}, {-400, 1001}};
    for (const auto& c : cases)
        EXPECT_EQ(msToNextSecond(started, started.addMSecs(c.ms)), c.wait) << c.ms;
}

TEST(CountdownPanel, RingIsTheShareOfTheTotalLeft) {
    const struct {
        int remaining, total;
        double fraction;
    } cases[] = {{3, 3, 1.0}, {2, 3, 2.0 / 3}, {1, 3, 1.0 / 3}, {10, 10, 1.0},
                 {1, 0, 1.0}, {1, -2, 1.0},    {0, 3, 0.0},     {5, 3, 1.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(countdownFraction(c.remaining, c.total), c.fraction)
            << c.remaining << " of " << c.total;
}

// The panels' buttons run their action once per click; the panel shows what it was told.
TEST(CountdownPanel, CancelRunsOncePerClickAndTheNumberFollows) {
    int cancels = 0;
    CountdownPanel panel([&] { ++cancels; });
    panel.setRemaining(3, 3);
    EXPECT_DOUBLE_EQ(panel.shownFraction(), 1.0);
    panel.show();
    panel.setRemaining(2, 3);
    EXPECT_EQ(panel.remaining(), 2);
    EXPECT_EQ(panel.cancelButton().text(), QStringLiteral("Cancel  Ctrl+Alt+R"));
    QTest::mouseClick(&panel.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    // The whole stack fits inside the panel.
    EXPECT_TRUE(panel.rect().contains(panel.cancelButton().geometry()));
}

TEST(StopPanel, StopRunsOncePerClickAndTheTimeCountsFromTheStart) {
    int stops = 0;
    StopPanel panel(QDateTime::currentDateTimeUtc().addSecs(-65), [&] { ++stops; });
    panel.show();
    // A loaded machine may pass a second between the start given and the text read.
    const QString shown = panel.shownText();
    EXPECT_TRUE(shown == QStringLiteral("1:05") || shown == QStringLiteral("1:06"))
        << shown.toStdString();
    EXPECT_EQ(panel.stopButton().text(), QStringLiteral("Stop  Ctrl+Alt+R"));
    QTest::mouseClick(&panel.stopButton(), Qt::LeftButton);
    QTest::mouseClick(&panel.stopButton(), Qt::LeftButton);
    EXPECT_EQ(stops, 2);
    EXPECT_TRUE(panel.rect().contains(panel.stopButton().geometry()));
}

// A track that stopped or switched puts a line above the row; the panel grows upwards, so that it
// stays clear of what it sat above, and the row keeps its place.
TEST(StopPanel, AWarningAddsALineAboveTheRowAndKeepsTheBottomEdge) {
    StopPanel panel(QDateTime::currentDateTimeUtc(), {});
    panel.showAt(QRect(100, 700, StopPanel::kWidth, StopPanel::kHeight));
    const QRect before = panel.geometry();
    const QRect button = panel.stopButton().geometry();
    EXPECT_TRUE(panel.shownWarning().isEmpty());
    const struct {
        const char* title;
        const char* text;
    } warnings[] = {{"Microphone stopped", "The microphone stopped at 0:42."},
                    {"System audio now from Headphones", "The system audio moved at 0:50."}};
    for (const auto& w : warnings) {
        SCOPED_TRACE(w.title);
        panel.setWarning(QString::fromUtf8(w.title), QString::fromUtf8(w.text));
        EXPECT_EQ(panel.shownWarning(), QString::fromUtf8(w.title));
        EXPECT_EQ(panel.toolTip(), QString::fromUtf8(w.text));
        EXPECT_EQ(panel.size(),
                  QSize(StopPanel::kWidth, StopPanel::kHeight + StopPanel::kWarningHeight));
        EXPECT_EQ(panel.geometry().bottomLeft(), before.bottomLeft());
        EXPECT_EQ(panel.stopButton().geometry(), button.translated(0, StopPanel::kWarningHeight));
        EXPECT_TRUE(panel.mask().contains(panel.rect().center()));
    }
}

TEST(WidgetRecordingPanels, ATrackWarningReachesTheStopPanelWhileItShows) {
    WidgetRecordingPanels panels;
    panels.showTrackWarning(QStringLiteral("Microphone stopped"), QStringLiteral("early"));
    panels.showStopPanel(QRect(100, 700, StopPanel::kWidth, StopPanel::kHeight),
                         QDateTime::currentDateTimeUtc(), {});
    ASSERT_NE(panels.stopPanel(), nullptr);
    EXPECT_TRUE(panels.stopPanel()->shownWarning().isEmpty()) << "said before the panel was there";
    panels.showTrackWarning(QStringLiteral("Microphone stopped"), QStringLiteral("The sentence."));
    EXPECT_EQ(panels.stopPanel()->shownWarning(), QStringLiteral("Microphone stopped"));
    EXPECT_EQ(panels.stopPanel()->toolTip(), QStringLiteral("The sentence."));
    panels.closeStopPanel();
    // Said after the panel closed (a queued warning of the take just stopped): no panel to say it.
    panels.showTrackWarning(QStringLiteral("System audio stopped"), QStringLiteral("After."));
    EXPECT_EQ(panels.stopPanel(), nullptr);
}

// Floating, above the other windows, never taking the focus; cut to their shape where nothing
// can show through (the offscreen platform has no compositor).
TEST(FloatingPanel, PanelsAreToolsOnTopThatDoNotActivate) {
    CountdownPanel countdown({});
    StopPanel stop(QDateTime::currentDateTimeUtc(), {});
    for (FloatingPanel* panel : std::vector<FloatingPanel*>{&countdown, &stop}) {
        const Qt::WindowFlags flags = panel->windowFlags();
        EXPECT_EQ(panel->windowType(), Qt::Tool) << panel->windowTitle().toStdString();
        EXPECT_TRUE(flags & Qt::FramelessWindowHint);
        EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
        EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
        ASSERT_FALSE(panel->translucent());
        panel->show();
        const QRegion mask = panel->mask();
        EXPECT_FALSE(mask.contains(QPoint(0, 0))) << "a corner is cut away";
        EXPECT_TRUE(mask.contains(panel->rect().center()));
        panel->hideAndWait();
        EXPECT_FALSE(panel->isVisible());
    }
    EXPECT_EQ(countdown.size(), QSize(220, 250));
    EXPECT_EQ(stop.size(), QSize(260, 56));
}

TEST(AreaPicker, GeometryOfADrag) {
    // Either way across gives one rectangle.
    EXPECT_EQ(dragRect({400, 300}, {100, 100}), QRectF(100, 100, 300, 200));
    EXPECT_EQ(dragRect({100, 300}, {400, 100}), QRectF(100, 100, 300, 200));
    const struct {
        QRectF dragged;
        QPoint origin;
        QPoint primary;
        qreal scale;
        std::optional<QRectF> area;
    } cases[] = {
        {{10, 10, 40, 100}, {0, 0}, {0, 0}, 1, std::nullopt},  // 40 is not enough
        {{10, 10, 100, 40}, {0, 0}, {0, 0}, 1, std::nullopt},
        {{10, 10, 41, 41}, {0, 0}, {0, 0}, 1, QRectF(10, 10, 41, 41)},
        {{10, 10, 0, 0}, {0, 0}, {0, 0}, 1, std::nullopt},  // a click
        // A screen right of a 1920-wide primary: its top-left corner offsets the area.
        {{100, 730, 300, 150}, {1920, 0}, {0, 0}, 1, QRectF(2020, 730, 300, 150)},
        {{100, 100, 300, 150}, {300, -1024}, {0, 0}, 1, QRectF(400, -924, 300, 150)},
        // The primary below another screen: areas count from the primary's corner, so one on the
        // screen above lies at negative y and one on the primary itself needs no offset.
        {{100, 730, 300, 150}, {0, 0}, {0, 1024}, 1, QRectF(100, -294, 300, 150)},
        {{100, 730, 300, 150}, {0, 1024}, {0, 1024}, 1, QRectF(100, 730, 300, 150)},
        {{100, 730, 300, 150}, {3200, 200}, {1920, 0}, 1, QRectF(1380, 930, 300, 150)},
        // A screen drawn at twice the scale reports pixels.
        {{100, 50, 300, 150}, {1920, 0}, {0, 0}, 2, QRectF(2120, 100, 600, 300)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pickedArea(c.dragged, c.origin, c.primary, c.scale), c.area);
    EXPECT_EQ(areaSizeText({100, 730, 300, 150}), QStringLiteral("300 × 150"));
    EXPECT_EQ(areaSizeText({0, 0, 40.4, 99.6}), QStringLiteral("40 × 100"));
}

class AreaPickerTest : public ::testing::Test {
  protected:
    void pick() {
        AreaPicker::pick([this](std::optional<QRectF> area) {
            ++calls;
            result = area;
        });
        ASSERT_NE(AreaPicker::current(), nullptr);
        origin = AreaPicker::current()->geometry().topLeft() -
                 QGuiApplication::primaryScreen()->geometry().topLeft();
    }
    void drag(QPoint from, QPoint to) {
        AreaPicker* overlay = AreaPicker::current();
        QTest::mousePress(overlay, Qt::LeftButton, {}, from);
        QTest::mouseMove(overlay, (from + to) / 2);
        QTest::mouseMove(overlay, to);
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, to);
    }

    int calls = 0;
    std::optional<QRectF> result;
    QPoint origin;
};

TEST_F(AreaPickerTest, AReleaseAfterADragReportsTheAreaOnTheRoot) {
    pick();
    EXPECT_EQ(AreaPicker::current()->geometry(), AreaPicker::current()->screen()->geometry());
    drag({400, 300}, {100, 100});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, QRectF(QPointF(origin) + QPointF(100, 100), QSizeF(300, 200)));
    EXPECT_EQ(AreaPicker::current(), nullptr);
}

TEST_F(AreaPickerTest, EscapeOrTooSmallAnAreaReportsNone) {
    pick();
    QTest::keyClick(AreaPicker::current(), Qt::Key_A);
    QTest::keyClick(AreaPicker::current(), Qt::Key_Return);
    EXPECT_EQ(calls, 0) << "other keys do nothing";
    QTest::keyClick(AreaPicker::current(), Qt::Key_Escape);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, std::nullopt);

    result = QRectF();
    pick();
    drag({100, 100}, {140, 300});
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(result, std::nullopt) << "40 wide";

    result = QRectF();
    pick();
    QTest::mouseClick(AreaPicker::current(), Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(result, std::nullopt) << "a click";
}

TEST_F(AreaPickerTest, ASecondPickEndsTheFirstWithNone) {
    pick();
    AreaPicker* first = AreaPicker::current();
    int secondCalls = 0;
    AreaPicker::pick([&](std::optional<QRectF>) { ++secondCalls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, std::nullopt);
    EXPECT_NE(AreaPicker::current(), first);
    QTest::keyClick(AreaPicker::current(), Qt::Key_Escape);
    EXPECT_EQ(secondCalls, 1);
    EXPECT_EQ(calls, 1);
}

TEST(WidgetRecordingPanels, HidesTheApplicationButNotTheTakesPanelsAndBringsItBack) {
    QMainWindow main;
    QWidget other;
    QWidget neverShown;
    other.show();
    main.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    WidgetRecordingPanels panels;
    int cancels = 0;
    panels.showCountdownPanel(QRect(100, 100, 220, 250), 3, 3, [&] { ++cancels; });
    ASSERT_NE(panels.countdownPanel(), nullptr);
    panels.hideApplication();
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(other.isVisible());
    EXPECT_TRUE(panels.countdownPanel()->isVisible());
    panels.hideApplication();  // a second hide keeps what the first took away
    panels.updateCountdownPanel(2, 3);
    EXPECT_EQ(panels.countdownPanel()->remaining(), 2);
    QTest::mouseClick(&panels.countdownPanel()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    panels.closeCountdownPanel();
    EXPECT_EQ(panels.countdownPanel(), nullptr);
    panels.showApplication();
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(other.isVisible());
    EXPECT_FALSE(neverShown.isVisible());
    // No window manager to tell the stacking: the window the user worked in comes back on top.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&other));

    // No X server here: the stop panel has no X window id.
    int stops = 0;
    EXPECT_EQ(panels.showStopPanel(QRect(10, 10, 260, 56), QDateTime::currentDateTimeUtc(),
                                   [&] { ++stops; }),
              0u);
    ASSERT_NE(panels.stopPanel(), nullptr);
    EXPECT_EQ(panels.stopPanel()->pos(), QPoint(10, 10));
    QTest::mouseClick(&panels.stopPanel()->stopButton(), Qt::LeftButton);
    EXPECT_EQ(stops, 1);
    panels.closeStopPanel();
    EXPECT_EQ(panels.stopPanel(), nullptr);
    EXPECT_FALSE(panels.trayAvailable());
}

}  // namespace
}  // namespace mirvo::app
