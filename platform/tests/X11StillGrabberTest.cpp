// Still grabs under a private Xvfb with openbox: a window's own picture, pixel for pixel, whatever
// covers it; clean failures for windows that cannot be grabbed, and root areas that reach beyond
// the screen.
#include "platform/x11/X11StillGrabber.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/tests/ShownBounds.h"
#include "platform/tests/TestDesktop.h"
#include "platform/tests/TestPattern.h"
#include "platform/tests/TestWindow.h"

namespace mirvo::platform {
namespace {

using namespace std::chrono_literals;
using testing::shownBounds;
using testing::TestDesktop;
using testing::TestWindow;
using testing::waitUntil;

constexpr std::uint32_t kStillRed = 0xff0000, kStillGreen = 0x00ff00, kStillBlue = 0x0000ff;

std::uint32_t rgbAt(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xffffff;
}

TEST(X11StillGrabber, WindowIsGrabbedWholeAtItsSizeEvenWhereAnotherCoversIt) {
    TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    TestWindow window({.x = 200, .y = 200, .width = 410, .height = 230});
    shownBounds(window);
    testing::paintPattern(window.id(), 410, 230);
    TestWindow cover({.x = 300, .y = 250, .width = 500, .height = 300, .colour = kStillGreen});
    const PixelRect coverBounds = shownBounds(cover);
    std::this_thread::sleep_for(100ms);

    X11StillGrabber grabber;
    // The cover really is on top on screen, so a plain screen grab would show it.
    const QImage screen = grabber.rootArea(coverBounds);
    ASSERT_EQ(rgbAt(screen, 10, 10), kStillGreen);

    const QImage picture = grabber.window(window.id());
    ASSERT_EQ(picture.size(), QSize(410, 230));
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
    QPoint wrong;
    EXPECT_EQ(testing::patternMismatches(picture, {0, 0}, 410, 230, &wrong), 0)
        << "first wrong pixel at " << wrong.x() << "," << wrong.y();

    // The grab leaves the window as it was: grabbed again after a repaint, it shows the change.
    window.fill(kStillRed);
    window.sync();
    EXPECT_TRUE(
        waitUntil([&] { return rgbAt(grabber.window(window.id()), 300, 200) == kStillRed; }));
}

// Paints `window` only when an Expose asks, as a toolkit does, and leaves it no background for the
// server to fill: what was covered holds nothing until this client has painted it again.
class ExposePainter {
  public:
    ExposePainter(std::uint32_t window, std::uint32_t colour)
        : m_c(xcb_connect(nullptr, nullptr)), m_window(window) {
        const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_EXPOSURE};
        xcb_change_window_attributes(m_c, m_window, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
        m_gc = xcb_generate_id(m_c);
        xcb_create_gc(m_c, m_gc, m_window, XCB_GC_FOREGROUND, &colour);
        xcb_flush(m_c);
        m_thread = std::thread([this] { paintOnExpose(); });
    }
    ~ExposePainter() {
        m_stop = true;
        m_thread.join();
        xcb_disconnect(m_c);
    }

  private:
    void paintOnExpose() {
        while (!m_stop) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
                if ((event->response_type & 0x7f) == XCB_EXPOSE) {
                    const auto* expose = reinterpret_cast<xcb_expose_event_t*>(event);
                    std::this_thread::sleep_for(20ms);  // a client takes a moment to draw
                    const xcb_rectangle_t area{std::int16_t(expose->x), std::int16_t(expose->y),
                                               expose->width, expose->height};
                    xcb_poly_fill_rectangle(m_c, m_window, m_gc, 1, &area);
                    xcb_flush(m_c);
                }
                std::free(event);
            }
            std::this_thread::sleep_for(2ms);
        }
    }

    xcb_connection_t* m_c;
    xcb_window_t m_window;
    xcb_gcontext_t m_gc = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST(X11StillGrabber, AWindowCoveredWithoutACompositorIsGrabbedOnceItsClientHasPaintedIt) {
    TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    TestWindow window({.x = 200, .y = 200, .width = 400, .height = 300, .colour = kStillBlue});
    shownBounds(window);
    // From now on the window's client paints it red, and only when asked.
    ExposePainter painter(window.id(), kStillRed);
    // Covered whole, so that the server keeps nothing of it.
    TestWindow cover({.x = 100, .y = 100, .width = 700, .height = 500, .colour = kStillGreen});
    shownBounds(cover);
    std::this_thread::sleep_for(100ms);

    X11StillGrabber grabber;
    const QImage picture = grabber.window(window.id());
    for (const QPoint at : {QPoint(5, 5), QPoint(200, 150), QPoint(394, 294)})
        EXPECT_EQ(rgbAt(picture, at.x(), at.y()), kStillRed) << at.x() << "," << at.y();
}

TEST(X11StillGrabber, WindowThatCannotBeGrabbedFailsWithAReason) {
    TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    TestWindow gone({.colour = kStillRed});
    TestWindow hidden({.x = 500, .colour = kStillRed});
    shownBounds(gone);
    shownBounds(hidden);
    const std::uint32_t destroyedId = gone.id();
    gone.destroy();
    hidden.unmap();
    hidden.sync();
    const std::uint32_t goneId = 0x3fffff1;  // in the range of a client that never connected

    X11StillGrabber grabber;
    struct Case {
        const char* name;
        std::uint32_t id;
        const char* reason;
    };
    const Case cases[] = {
        {"destroyed", destroyedId, "does not exist"},
        {"never existed", goneId, "does not exist"},
        {"unmapped", hidden.id(), "is not on screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            grabber.window(c.id);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // The grabber still works afterwards.
    TestWindow shown({.x = 900, .colour = kStillGreen});
    shownBounds(shown);
    EXPECT_EQ(rgbAt(grabber.window(shown.id()), 5, 5), kStillGreen);
}

TEST(X11StillGrabber, RootAreaBeyondTheScreenIsBlackThere) {
    TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    TestWindow corner({.x = 40, .y = 60, .width = 300, .height = 200, .colour = kStillRed});
    TestWindow far({.x = 1700, .y = 900, .width = 200, .height = 150, .colour = kStillBlue});
    const PixelRect cornerBounds = shownBounds(corner), farBounds = shownBounds(far);
    std::this_thread::sleep_for(100ms);
    X11StillGrabber grabber;

    struct Case {
        const char* name;
        PixelRect area;
        QRect onScreen;      // the part of the area inside the root, in area coordinates
        QPoint windowPixel;  // a pixel of a known window, in area coordinates
        std::uint32_t windowColour;
    };
    const Case cases[] = {
        {"over the top left",
         {-50, -40, 400, 300},
         {50, 40, 350, 260},
         {50 + cornerBounds.x + 10, 40 + cornerBounds.y + 10},
         kStillRed},
        {"over the bottom right",
         {1800, 1000, 300, 200},
         {0, 0, 120, 80},
         {farBounds.x + farBounds.width - 1800 - 5, farBounds.y + farBounds.height - 1000 - 5},
         kStillBlue},
        {"wholly inside",
         {0, 0, 400, 300},
         {0, 0, 400, 300},
         {cornerBounds.x + 10, cornerBounds.y + 10},
         kStillRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = grabber.rootArea(c.area);
        ASSERT_EQ(image.size(), QSize(c.area.width, c.area.height));
        EXPECT_EQ(rgbAt(image, c.windowPixel.x(), c.windowPixel.y()), c.windowColour);
        // Inside: the same pixels as a grab of that part alone; outside: black.
        const QRect inside = c.onScreen;
        const QImage part = grabber.rootArea(
            {c.area.x + inside.x(), c.area.y + inside.y(), inside.width(), inside.height()});
        EXPECT_EQ(image.copy(inside), part);
        int notBlack = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!inside.contains(x, y)) notBlack += image.pixel(x, y) != 0xff000000u;
        EXPECT_EQ(notBlack, 0);
    }
    const QImage off = grabber.rootArea({-500, -500, 100, 100});
    EXPECT_EQ(off.pixel(50, 50), 0xff000000u);
    EXPECT_THROW(grabber.rootArea({0, 0, 0, 10}), std::runtime_error);
}

TEST(X11StillGrabber, RootAreaFollowsTheRootsSizeAfterTheScreensChange) {
    TestDesktop desktop({.twoScreens = true, .windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    X11StillGrabber grabber;  // connected while the root is 1920x2104
    ASSERT_EQ(grabber.rootArea({0, 2000, 100, 104}).size(), QSize(100, 104));
    ASSERT_EQ(desktop.run("xrandr --output DUMMY1 --off --output DUMMY0 --pos 0x0 --fb 1920x1080"),
              0);

    // The root is 1080 high now: rows from there on are beyond it.
    const QImage image = grabber.rootArea({0, 1000, 100, 200});
    int notBlack = 0;
    for (int y = 80; y < 200; ++y)
        for (int x = 0; x < 100; ++x) notBlack += image.pixel(x, y) != 0xff000000u;
    EXPECT_EQ(notBlack, 0);
}

}  // namespace
}  // namespace mirvo::platform
