// The take's windows on a real X server (a private Xvfb with a window manager): hidden windows are
// off the screen when the call returns and come back in their stacking order, panels never take
// the focus, the area picker follows a pointer driven by xdotool. Each test makes its own desktop
// and application.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/ui/capture/AreaPicker.h"
#include "app/ui/capture/CountdownPanel.h"
#include "app/ui/capture/StopPanel.h"
#include "app/ui/capture/WidgetRecordingPanels.h"
#include "app/ui/main/AppVisibility.h"
#include "platform/tests/TestDesktop.h"
#include "platform/x11/X11WindowSync.h"

namespace mirvo::app {
namespace {

using namespace std::chrono_literals;

// Runs the event loop until `done` or some seconds passed: generous, as a loaded machine (tests
// run side by side) can take seconds to map, paint and grab.
bool waitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class X11Panels : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        application = std::make_unique<QApplication>(argc, argv);
        connection = x11Connection();
        ASSERT_NE(connection, nullptr);
    }

    bool viewable(std::uint32_t window) { return platform::windowViewable(connection, window); }
    // What a user sees there now.
    QImage screenAt(const QRect& area) {
        QApplication::sync();
        return QApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .toImage();
    }
    // Keeps a picture of a panel for a person to look at, when asked to.
    void keep(const QImage& image, const char* name) {
        if (const char* folder = std::getenv("MIRVO_PANEL_SHOTS"))
            image.save(QString::fromUtf8(folder) + "/panels-" + name + ".png");
    }
    // Whether another client could take the pointer now, that is no one holds it.
    bool pointerFree() {
        xcb_connection_t* other = xcb_connect(desktop.display().c_str(), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
        xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(
            other,
            xcb_grab_pointer(other, 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                             XCB_NONE, XCB_CURRENT_TIME),
            nullptr);
        const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        xcb_disconnect(other);
        return free;
    }
    std::uint32_t focusedWindow() {
        const std::string file = (desktop.folder() / "focus").string();
        if (desktop.run("xdotool getwindowfocus > " + file) != 0) return 0;
        QFile read(QString::fromStdString(file));
        read.open(QIODevice::ReadOnly);
        return read.readAll().trimmed().toUInt();
    }
    // Raises `window` and gives it the focus. A window manager may leave a window shown before any
    // user input unfocused, and a loaded one may drop the first request: ask until it has it.
    bool activate(QWidget& window) {
        const auto id = std::uint32_t(window.winId());
        return waitUntil([&] {
            if (focusedWindow() == id) return true;
            window.raise();
            window.activateWindow();
            return false;
        });
    }

    testing::TestDesktop desktop;
    int argc = 1;
    char name[20] = "mirvo_ui_x11_tests";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> application;
    void* connection = nullptr;
};

TEST_F(X11Panels, ClosingAPanelTakesItOffTheScreenBeforeReturning) {
    WidgetRecordingPanels panels;
    panels.showCountdownPanel(QRect(850, 415, 220, 250), 3, 3, {});
    const std::uint32_t countdown = panels.countdownPanel()->windowID();
    const std::uint32_t stop =
        panels.showStopPanel(QRect(830, 944, 260, 56), QDateTime::currentDateTimeUtc(), {});
    ASSERT_NE(stop, 0u);
    ASSERT_TRUE(waitUntil([&] { return viewable(countdown) && viewable(stop); }));
    EXPECT_EQ(panels.stopPanel()->frameGeometry().topLeft(), QPoint(830, 944));

    panels.closeCountdownPanel();
    EXPECT_TRUE(platform::waitUntilHidden(connection, {countdown}, 0));
    EXPECT_TRUE(viewable(stop));
    panels.closeStopPanel();
    EXPECT_TRUE(platform::waitUntilHidden(connection, {stop}, 0));
}

TEST_F(X11Panels, HidingTheApplicationTakesItsFramedWindowsOffTheScreen) {
    QMainWindow main;
    main.setGeometry(200, 200, 600, 400);
    main.show();
    const auto id = std::uint32_t(main.winId());
    ASSERT_TRUE(waitUntil([&] { return viewable(id); }));
    WidgetRecordingPanels panels;
    panels.hideApplication();
    // The window manager's frame is gone too, not only the client window.
    EXPECT_TRUE(platform::waitUntilHidden(connection, {id}, 0));
    panels.showApplication();
    EXPECT_TRUE(waitUntil([&] { return viewable(id); }));
}

// Our windows as the window manager stacks them now, bottom first.
std::vector<std::uint32_t> stackingOf(void* connection, const std::vector<QWidget*>& windows) {
    std::vector<std::uint32_t> ours;
    for (const std::uint32_t id : platform::clientStacking(connection))
        for (const QWidget* window : windows)
            if (std::uint32_t(window->winId()) == id) ours.push_back(id);
    return ours;
}

TEST_F(X11Panels, HiddenWindowsComeBackInTheirStackingOrderWhereTheyWere) {
    // Three windows, the top one active. Whichever order the toolkit lists them in, one of the
    // two arrangements below differs from it.
    for (const std::vector<int>& order : {std::vector<int>{0, 1, 2}, std::vector<int>{1, 0, 2}}) {
        SCOPED_TRACE(::testing::Message() << "bottom first: " << order[0] << order[1] << order[2]);
        QWidget windows[3];
        std::vector<QWidget*> all;
        for (int i = 0; i < 3; ++i) {
            windows[i].setWindowTitle(QStringLiteral("window %1").arg(i));
            windows[i].resize(500, 360);
            windows[i].show();
            all.push_back(&windows[i]);
        }
        // Placed by the window manager, as a first window is: one that maps again unpinned is
        // placed anew. Let every map finish before arranging them.
        ASSERT_TRUE(waitUntil([&] {
            return std::all_of(all.begin(), all.end(), [&](const QWidget* window) {
                return viewable(std::uint32_t(window->winId()));
            });
        }));
        std::vector<std::uint32_t> expected;
        for (const int i : order) {
            expected.push_back(std::uint32_t(windows[i].winId()));
            ASSERT_TRUE(activate(windows[i]));
        }
        ASSERT_TRUE(waitUntil([&] { return stackingOf(connection, all) == expected; }));
        QRect geometry[3];
        for (int i = 0; i < 3; ++i) geometry[i] = windows[i].geometry();

        AppVisibility visibility;
        visibility.hide();
        for (QWidget* window : all) EXPECT_FALSE(viewable(std::uint32_t(window->winId())));
        visibility.restore();
        EXPECT_TRUE(waitUntil([&] { return stackingOf(connection, all) == expected; }));
        EXPECT_TRUE(waitUntil([&] { return focusedWindow() == expected.back(); }))
            << "the top one is active";
        for (int i = 0; i < 3; ++i) EXPECT_EQ(windows[i].geometry(), geometry[i]) << i;
    }
}

TEST_F(X11Panels, AnOpenSheetStaysOpenWhileTheApplicationIsHidden) {
    QMainWindow main;
    main.setGeometry(200, 200, 700, 500);
    main.show();
    ASSERT_TRUE(activate(main));
    QDialog sheet(&main);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.resize(300, 200);
    int finished = 0;
    QObject::connect(&sheet, &QDialog::finished, [&] { ++finished; });
    sheet.open();
    const auto sheetID = std::uint32_t(sheet.winId());
    ASSERT_TRUE(waitUntil([&] { return viewable(sheetID) && focusedWindow() == sheetID; }))
        << "focus on " << focusedWindow() << ", sheet " << sheetID << ", main " << main.winId();

    WidgetRecordingPanels panels;
    panels.hideApplication();
    EXPECT_FALSE(viewable(sheetID));
    QCoreApplication::processEvents();
    panels.showApplication();
    EXPECT_TRUE(waitUntil([&] { return focusedWindow() == sheetID; })) << "the sheet is on top";
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(stackingOf(connection, {&main, &sheet}),
              (std::vector<std::uint32_t>{std::uint32_t(main.winId()), sheetID}));
    // Still the sheet the user can answer.
    sheet.accept();
    EXPECT_EQ(finished, 1);
}

TEST_F(X11Panels, PanelsStayAboveWithoutTakingTheFocus) {
    QWidget window;
    window.setGeometry(700, 300, 500, 500);
    window.show();
    const auto id = std::uint32_t(window.winId());
    ASSERT_TRUE(activate(window));

    WidgetRecordingPanels panels;
    const std::uint32_t stop =
        panels.showStopPanel(QRect(830, 600, 260, 56), QDateTime::currentDateTimeUtc(), {});
    ASSERT_TRUE(waitUntil([&] { return viewable(stop); }));
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(focusedWindow(), id);
    // Raising the other window leaves the panel in front of it.
    window.raise();
    window.activateWindow();
    QImage shot;
    const auto panelShows = [&] {
        shot = screenAt(QRect(830, 600, 260, 56));
        return shot.pixelColor(shot.width() / 2 - 60, shot.height() / 2 - 12).lightness() < 60;
    };
    waitUntil(panelShows);
    keep(shot, "stop");
    const QColor middle = shot.pixelColor(shot.width() / 2 - 60, shot.height() / 2 - 12);
    EXPECT_LT(middle.lightness(), 60) << "the panel's dark fill shows over the window";
    // Outside the capsule's round end the window behind shows, not the panel.
    EXPECT_EQ(shot.pixelColor(1, 1), window.palette().color(QPalette::Window));
}

TEST_F(X11Panels, CountdownPanelAsShown) {
    WidgetRecordingPanels panels;
    panels.showCountdownPanel(QRect(850, 415, 220, 250), 2, 3, {});
    ASSERT_TRUE(waitUntil([&] { return viewable(panels.countdownPanel()->windowID()); }));
    // The number's white strokes and the ring's accent are there, on the dark fill.
    QImage countdown;
    bool white = false, accent = false;
    waitUntil([&] {
        countdown = screenAt(QRect(850, 415, 220, 250));
        white = accent = false;
        for (int y = 0; y < countdown.height(); ++y)
            for (int x = 0; x < countdown.width(); ++x) {
                const QColor c = countdown.pixelColor(x, y);
                white |= c.red() > 240 && c.green() > 240 && c.blue() > 240;
                accent |= c.blue() > 200 && c.red() < 150;
            }
        return white && accent;
    });
    keep(countdown, "countdown");
    EXPECT_TRUE(white);
    EXPECT_TRUE(accent);
}

TEST_F(X11Panels, AreaPickerFollowsTheRealPointerAndKeyboard) {
    std::optional<QRectF> area;
    int calls = 0;
    const auto done = [&](std::optional<QRectF> picked) {
        ++calls;
        area = picked;
    };
    ASSERT_EQ(desktop.run("xdotool mousemove 960 540"), 0);
    AreaPicker::pick(done);
    ASSERT_TRUE(waitUntil([&] { return viewable(std::uint32_t(AreaPicker::current()->winId())); }));
    ASSERT_EQ(desktop.run("xdotool mousemove 700 500 mousedown 1 mousemove 500 400 "
                          "mousemove 300 200 mouseup 1"),
              0);
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    EXPECT_EQ(area, QRectF(300, 200, 400, 300));

    // A white window shows dimmed around the selection and as it is inside it.
    QWidget white;
    white.setAutoFillBackground(true);
    white.setPalette(QPalette(Qt::white));
    white.setGeometry(50, 50, 800, 450);
    white.show();
    ASSERT_TRUE(waitUntil([&] { return viewable(std::uint32_t(white.winId())); }));
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    AreaPicker::pick(done);
    const auto overlay = std::uint32_t(AreaPicker::current()->winId());
    ASSERT_TRUE(waitUntil([&] { return viewable(overlay); }));
    ASSERT_EQ(desktop.run("xdotool mousemove 100 100 mousedown 1 mousemove 400 400"), 0);
    QImage shot;
    waitUntil([&] {
        shot = screenAt(QRect(0, 0, 960, 540));
        return shot.pixelColor(250, 250) == QColor(Qt::white) &&
               std::abs(shot.pixelColor(600, 300).red() - 191) <= 2;
    });
    keep(shot, "area");
    EXPECT_EQ(shot.pixelColor(250, 250), QColor(Qt::white));
    EXPECT_NEAR(shot.pixelColor(600, 300).red(), 191, 2) << "a quarter darker";
    ASSERT_EQ(desktop.run("xdotool key Escape"), 0);
    ASSERT_TRUE(waitUntil([&] { return calls == 2; }));
    EXPECT_EQ(area, std::nullopt);
    EXPECT_FALSE(viewable(overlay));
    desktop.run("xdotool mouseup 1");
}

TEST_F(X11Panels, AreaPickerEndsOnARealReleaseOrEscape) {
    const struct {
        const char* input;  // xdotool commands once the overlay is up
        std::optional<QRectF> area;
    } cases[] = {
        {"mousemove 300 200 mousedown 1 mousemove 500 400 mousemove 700 500 mouseup 1",
         QRectF(300, 200, 400, 300)},
        {"mousemove 700 500 mousedown 1 mousemove 500 400 mousemove 300 200 mouseup 1",
         QRectF(300, 200, 400, 300)},
        {"mousemove 100 100 mousedown 1 mousemove 120 150 mousemove 141 141 mouseup 1",
         QRectF(100, 100, 41, 41)},
        {"mousemove 100 100 mousedown 1 mousemove 120 150 mousemove 140 200 mouseup 1",
         std::nullopt},
        {"mousemove 400 400 click 1", std::nullopt},
        // Keys other than Escape go nowhere, the picker's own window included.
        {"key a key Return key Escape", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        int calls = 0;
        std::optional<QRectF> area = QRectF();
        ASSERT_EQ(desktop.run("xdotool mousemove 960 540"), 0);
        AreaPicker::pick([&](std::optional<QRectF> picked) {
            ++calls;
            area = picked;
        });
        const auto overlay = std::uint32_t(AreaPicker::current()->winId());
        ASSERT_TRUE(waitUntil([&] { return viewable(overlay); }));
        ASSERT_EQ(desktop.run(std::string("xdotool ") + c.input), 0);
        ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(area, c.area);
        EXPECT_FALSE(viewable(overlay));
    }
}

TEST_F(X11Panels, ASecondAreaPickLeavesOneOverlayThatTakesTheKeys) {
    std::vector<std::optional<QRectF>> first, second;
    ASSERT_EQ(desktop.run("xdotool mousemove 960 540"), 0);
    AreaPicker::pick([&](std::optional<QRectF> picked) { first.push_back(picked); });
    const auto firstOverlay = std::uint32_t(AreaPicker::current()->winId());
    ASSERT_TRUE(waitUntil([&] { return viewable(firstOverlay); }));
    AreaPicker::pick([&](std::optional<QRectF> picked) { second.push_back(picked); });
    const auto secondOverlay = std::uint32_t(AreaPicker::current()->winId());
    EXPECT_EQ(first, std::vector<std::optional<QRectF>>{std::nullopt});
    EXPECT_FALSE(viewable(firstOverlay));
    ASSERT_TRUE(waitUntil([&] { return viewable(secondOverlay); }));
    EXPECT_TRUE(pointerFree()) << "the other screens stay usable";

    // The keyboard went to the second overlay: its Escape ends it, and no key is held after.
    ASSERT_EQ(desktop.run("xdotool key Escape"), 0);
    ASSERT_TRUE(waitUntil([&] { return !second.empty(); }));
    EXPECT_EQ(second, std::vector<std::optional<QRectF>>{std::nullopt});
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(AreaPicker::current(), nullptr);
    EXPECT_FALSE(viewable(secondOverlay));
    QLineEdit typed;
    typed.setGeometry(100, 100, 300, 40);
    typed.show();
    ASSERT_TRUE(waitUntil([&] { return viewable(std::uint32_t(typed.winId())); }));
    ASSERT_TRUE(activate(typed));
    ASSERT_EQ(desktop.run("xdotool type ab"), 0);
    EXPECT_TRUE(waitUntil([&] { return typed.text() == QStringLiteral("ab"); }))
        << "no overlay holds the keyboard any more";
}

// Owns the compositing manager's selection of screen 0 while it lives, as a running compositor
// does, without compositing anything.
class StandInCompositor {
  public:
    explicit StandInCompositor(const std::string& display)
        : m_c(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(m_c)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const xcb_window_t window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char name[] = "_NET_WM_CM_S0";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, sizeof name - 1, name), nullptr);
        if (!atom) return;
        xcb_set_selection_owner(m_c, window, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        platform::syncServer(m_c);
    }
    ~StandInCompositor() { xcb_disconnect(m_c); }
    StandInCompositor(const StandInCompositor&) = delete;
    StandInCompositor& operator=(const StandInCompositor&) = delete;

  private:
    xcb_connection_t* m_c;
};

TEST_F(X11Panels, UnderACompositorPanelsAndThePickerLetTheDesktopShowThrough) {
    EXPECT_FALSE(platform::compositorRunning(connection));
    auto compositor = std::make_unique<StandInCompositor>(desktop.display());
    ASSERT_TRUE(platform::compositorRunning(connection));

    StopPanel panel(QDateTime::currentDateTimeUtc(), {});
    EXPECT_TRUE(panel.translucent());
    EXPECT_TRUE(panel.testAttribute(Qt::WA_TranslucentBackground));
    panel.show();
    ASSERT_TRUE(waitUntil([&] { return viewable(panel.windowID()); }));
    EXPECT_TRUE(panel.mask().isEmpty()) << "the round ends come from transparency, not a cut";
    panel.hideAndWait();
    EXPECT_FALSE(viewable(panel.windowID()));

    int calls = 0;
    AreaPicker::pick([&](std::optional<QRectF>) { ++calls; });
    EXPECT_TRUE(AreaPicker::current()->testAttribute(Qt::WA_TranslucentBackground));
    ASSERT_TRUE(waitUntil([&] { return viewable(std::uint32_t(AreaPicker::current()->winId())); }));
    ASSERT_EQ(desktop.run("xdotool key Escape"), 0);
    EXPECT_TRUE(waitUntil([&] { return calls == 1; }));

    compositor.reset();
    EXPECT_TRUE(waitUntil([&] { return !platform::compositorRunning(connection); }));
}

}  // namespace
}  // namespace mirvo::app
