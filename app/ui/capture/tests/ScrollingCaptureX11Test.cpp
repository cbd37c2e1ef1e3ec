// The scrolling capture end to end on a private X server: the X11 wheel scrolls a Qt window's
// scroll area under the picked area, the X11 tool captures it after each step, and the stitched
// picture is the scrolled widget whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "app/model/capture/StitchedScrollingCapture.h"
#include "app/model/capture/X11ScreenshotTool.h"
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

TEST(X11ScrollingCapture, StitchesAScrolledWindowIntoTheWholeWidget) {
    mirvo::testing::TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    int argc = 1;
    char name[] = "mirvo_ui_x11_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    auto server = platform::connectX11DisplayServer();
    ASSERT_TRUE(server);

    // 2,600 rows seen through 420: one click scrolls 60 of them (three lines of 20).
    auto* page = new PaintedPage(mirvo::testing::scrollPage({.width = 360, .height = 2600}));
    QScrollArea window;
    window.setFrameShape(QFrame::NoFrame);
    window.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    window.setWidget(page);
    window.setGeometry(200, 150, 400, 420);
    window.show();
    ASSERT_TRUE(loopUntil([&] { return window.windowHandle()->isExposed(); }));
    // Where the page shows on the root, once the window manager has placed the window.
    QRect shown;
    ASSERT_TRUE(loopUntil([&] {
        shown = QRect(page->mapToGlobal(QPoint(0, 0)), QSize(360, window.viewport()->height()));
        return shown.top() > 0 && window.viewport()->height() == 420;
    }));
    loopUntil([] { return false; }, 1s);  // the first paint reaches the screen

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
    const QImage whole =
        page->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage& stitched = outcome->shot->image;
    ASSERT_EQ(stitched.size(), whole.size());
    int differing = -1;
    for (int y = 0; y < whole.height() && differing < 0; ++y)
        if (std::memcmp(stitched.constScanLine(y), whole.constScanLine(y),
                        std::size_t(whole.width()) * 4) != 0)
            differing = y;
    EXPECT_EQ(differing, -1) << "first differing row";
    EXPECT_EQ(pointer.pointer(), QPoint(40, 30)) << "the pointer is back";
}

}  // namespace
}  // namespace mirvo::app
