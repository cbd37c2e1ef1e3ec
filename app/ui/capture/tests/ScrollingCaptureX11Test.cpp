// The scrolling capture end to end on a private X server: the X11 wheel scrolls a Qt window's
// scroll area under the picked area, the X11 tool captures it after each step, and the stitched
// picture is the scrolled widget whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/model/capture/StitchedScrollingCapture.h"
#include "app/model/capture/X11ScreenshotTool.h"
#include "app/model/recording/RecordingPanels.h"
#include "capture/tests/ScrollPage.h"
#include "platform/tests/TestDesktop.h"
#include "platform/x11/X11DisplayServer.h"
#include "platform/x11/X11Scroller.h"

namespace mirvo::app {
namespace {

using namespace std::chrono_literals;

// Runs the event loop until `done` or `limit` passed.
bool loopUntil(const std::function<bool()>& done, std::chrono::seconds limit = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A tall page painted at its full size, to be scrolled.
class PaintedPage final : public QWidget {
  public:
    explicit PaintedPage(QImage page) : m_page(std::move(page)) { setFixedSize(m_page.size()); }

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, m_page); }

  private:
    QImage m_page;
};

// A QApplication on the test desktop's X server.
std::unique_ptr<QApplication> startApplication() {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "mirvo_ui_x11_tests";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

// Shows `window` scrolling `page` (its widget from now on) at `geometry` and answers where the
// page shows on the root once the window manager has placed it and it has been painted; empty
// when it never does.
QRect showScrolled(QScrollArea& window, PaintedPage* page, const QRect& geometry) {
    window.setFrameShape(QFrame::NoFrame);
    window.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    window.setWidget(page);
    window.setGeometry(geometry);
    window.show();
    if (!loopUntil([&] { return window.windowHandle()->isExposed(); })) return {};
    QRect shown;
    if (!loopUntil([&] {
            shown = QRect(page->mapToGlobal(QPoint(0, 0)),
                          QSize(page->width(), window.viewport()->height()));
            return shown.top() > 0 && window.viewport()->height() == geometry.height();
        }))
        return {};
    loopUntil([] { return false; }, 1s);  // the first paint reaches the screen
    return shown;
}

// The first row where the stitched picture differs from the page painted whole; -1 for none.
int firstDifferingRow(const QImage& stitched, PaintedPage& page) {
    const QImage whole = page.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (stitched.size() != whole.size()) return 0;
    for (int y = 0; y < whole.height(); ++y)
        if (std::memcmp(stitched.constScanLine(y), whole.constScanLine(y),
                        std::size_t(whole.width()) * 4) != 0)
            return y;
    return -1;
}

TEST(X11ScrollingCapture, StitchesAScrolledWindowIntoTheWholeWidget) {
    mirvo::testing::TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    const auto application = startApplication();
    auto server = platform::connectX11DisplayServer();
    ASSERT_TRUE(server);

    // 2,600 rows seen through 420: one click scrolls 60 of them (three lines of 20).
    auto* page = new PaintedPage(mirvo::testing::scrollPage({.width = 360, .height = 2600}));
    QScrollArea window;
    const QRect shown = showScrolled(window, page, QRect(200, 150, 400, 420));
    ASSERT_FALSE(shown.isEmpty());

    SystemClock clock;
    NoRecordingPanels panels;
    X11ScreenshotTool tool([&server] { return server.get(); });
    StitchedScrollingCapture scrolling(panels, tool, clock,
                                       std::make_unique<platform::X11Scroller>());
    platform::X11Scroller pointer;
    pointer.movePointer(QPoint(40, 30));

    std::optional<ScreenshotOutcome> outcome;
    scrolling.run(QRectF(shown), [&](ScreenshotOutcome o) { outcome = std::move(o); });
    ASSERT_TRUE(loopUntil([&] { return outcome.has_value(); }, 60s));
    ASSERT_TRUE(outcome->shot) << outcome->error.toStdString();

    EXPECT_EQ(window.verticalScrollBar()->value(), window.verticalScrollBar()->maximum());
    EXPECT_EQ(firstDifferingRow(outcome->shot->image, *page), -1);
    EXPECT_EQ(pointer.pointer(), QPoint(40, 30)) << "the pointer is back";
}

// Two screens, the primary below the other and so not at the root's (0, 0): the picker's area,
// measured from the primary's corner, is captured and scrolled at the same place of the root. A
// second scroll area lies where the area would be if it were taken as root pixels; it must not
// move. Small areas, a little taller than one wheel click scrolls, are stitched whole too.
TEST(X11ScrollingCapture, TheWheelTurnsThePickedWindowOnAPrimaryScreenAwayFromTheOrigin) {
    mirvo::testing::TestDesktop desktop{{.twoScreens = true}};
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    const auto application = startApplication();
    auto server = platform::connectX11DisplayServer();
    ASSERT_TRUE(server);
    const QPoint primaryOrigin = QApplication::primaryScreen()->geometry().topLeft();
    ASSERT_EQ(primaryOrigin, QPoint(0, 1024)) << "the primary screen is the lower one";

    // Over the point that the area's centre names when read as root pixels.
    QScrollArea decoy;
    ASSERT_FALSE(showScrolled(decoy,
                              new PaintedPage(mirvo::testing::scrollPage(
                                  {.width = 1100, .height = 3000, .seed = 7})),
                              QRect(320, 20, 1200, 960))
                     .isEmpty());

    struct PickingPanels final : NoRecordingPanels {
        void pickArea(std::function<void(std::optional<QRectF>)> done) override { done(area); }
        QRectF area;
    };
    const struct {
        int viewport;  // rows of the page seen at once; one click scrolls 60
        int page;
    } cases[] = {{420, 2600}, {150, 900}, {100, 700}};
    for (const auto& c : cases) {
        SCOPED_TRACE("a viewport of " + std::to_string(c.viewport) + " rows");
        auto* page = new PaintedPage(mirvo::testing::scrollPage({.width = 360, .height = c.page}));
        QScrollArea window;
        const QRect shown = showScrolled(
            window, page, QRect(primaryOrigin + QPoint(200, 150), QSize(400, c.viewport)));
        ASSERT_FALSE(shown.isEmpty());
        ASSERT_GT(shown.top(), primaryOrigin.y());
        PickingPanels panels;
        panels.area = QRectF(shown.translated(-primaryOrigin));
        ASSERT_TRUE(QRectF(decoy.geometry()).contains(panels.area.center()));

        SystemClock clock;
        X11ScreenshotTool tool([&server] { return server.get(); });
        StitchedScrollingCapture scrolling(panels, tool, clock,
                                           std::make_unique<platform::X11Scroller>());
        std::optional<std::optional<Screenshot>> outcome;
        scrolling.pickAndRun([&](std::optional<Screenshot> shot) { outcome = std::move(shot); });
        ASSERT_TRUE(loopUntil([&] { return outcome.has_value(); }, 90s));
        ASSERT_TRUE(*outcome);

        EXPECT_EQ(decoy.verticalScrollBar()->value(), 0) << "the other window stayed";
        EXPECT_EQ(window.verticalScrollBar()->value(), window.verticalScrollBar()->maximum());
        EXPECT_EQ((*outcome)->image.height(), c.page);
        EXPECT_EQ(firstDifferingRow((*outcome)->image, *page), -1);
    }
}

}  // namespace
}  // namespace mirvo::app
