// The capture panel on a real X server (a private Xvfb with a window manager), driven by xdotool as
// a user's pointer and keys: its switches work without taking the active window from another
// application, its Area button takes it off the screen before the picker opens, the real
// capture-panel hot key opens and closes it, and with two screens (Xorg's dummy driver) it opens
// on the one under the pointer.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/recording/AreaPick.h"
#include "app/model/settings/GlobalHotkeyService.h"
#include "app/model/settings/ModelHotkeyActions.h"
#include "app/model/tests/FakeClock.h"
#include "app/ui/capture/CaptureHUDController.h"
#include "app/ui/capture/FloatingPanel.h"
#include "app/ui/capture/WidgetRecordingPanels.h"
#include "app/ui/capture/tests/CaptureHUDModel.h"
#include "app/ui/capture/tests/PlaceKnown.h"
#include "core/tests/ScopedEnv.h"
#include "core/tests/TempDir.h"
#include "platform/tests/TestDesktop.h"
#include "platform/x11/X11DisplayServer.h"
#include "platform/x11/X11WindowSync.h"

namespace mirvo::app {
namespace {

using namespace std::chrono_literals;

// Runs the event loop until `done` or some seconds passed (a loaded machine maps slowly).
bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Lets the events of a moment arrive and be handled.
void settleEvents() {
    QApplication::sync();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The real take windows, noting whether the capture panel's window was on the screen each time
// the model hid the application or opened the area picker.
struct X11WatchedPanels final : RecordingPanels {
    explicit X11WatchedPanels(std::function<bool()> panelOnScreen)
        : panelOnScreen(std::move(panelOnScreen)) {}
    void hideApplication() override {
        seen.push_back(panelOnScreen() ? "hide under the panel" : "hide");
        real.hideApplication();
    }
    void showApplication() override {
        seen.push_back("show");
        real.showApplication();
    }
    void showCountdownPanel(const QRect& frame, int remaining, int total,
                            std::function<void()> onCancel) override {
        real.showCountdownPanel(frame, remaining, total, std::move(onCancel));
    }
    void updateCountdownPanel(int remaining, int total) override {
        real.updateCountdownPanel(remaining, total);
    }
    void closeCountdownPanel() override { real.closeCountdownPanel(); }
    std::uint32_t showStopPanel(const QRect& frame, const QDateTime& started,
                                std::function<void()> onStop) override {
        return real.showStopPanel(frame, started, std::move(onStop));
    }
    void closeStopPanel() override { real.closeStopPanel(); }
    void showTrackWarning(const QString& title, const QString& text) override {
        real.showTrackWarning(title, text);
    }
    void pickArea(std::function<void(std::optional<QRectF>)> done) override {
        seen.push_back(panelOnScreen() ? "picker under the panel" : "picker");
        real.pickArea(std::move(done));
    }
    bool trayAvailable() const override { return false; }

    std::function<bool()> panelOnScreen;
    std::vector<std::string> seen;
    WidgetRecordingPanels real;
};

class X11CaptureHUD : public ::testing::Test {
  protected:
    X11CaptureHUD() : X11CaptureHUD({.width = 1600, .height = 900}) {}
    explicit X11CaptureHUD(mirvo::testing::TestDesktop::Options screens) : desktop(screens) {}

    void SetUp() override {
        if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
        if (desktop.run("command -v xdotool >/dev/null") != 0)
            GTEST_SKIP() << "xdotool is not installed";
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        application = std::make_unique<QApplication>(argc, argv);
        connection = x11Connection();
        ASSERT_NE(connection, nullptr);
        auto watched = std::make_unique<X11WatchedPanels>([this] { return panelOnScreen(); });
        panels = watched.get();
        model = testing::hudModel(clock, writer, dir.path(), std::move(watched),
                                  QRect(0, 0, 1600, 900));
        hud = std::make_unique<CaptureHUDController>([this] { ++mainShown; });
        ASSERT_EQ(desktop.run("xdotool mousemove 800 300"), 0);
    }
    void TearDown() override {
        hud.reset();
        model.reset();
        settleEvents();
    }

    bool viewable(std::uint32_t window) { return platform::windowViewable(connection, window); }
    bool panelOnScreen() { return m_panelWindow != 0 && viewable(m_panelWindow); }
    // Opens the panel and waits until it shows; answers its window.
    std::uint32_t openPanel() {
        hud->show(captureHUDParts(*model));
        if (!hud->panel()) return 0;
        m_panelWindow = hud->panel()->windowID();
        // The window manager has had its say on where it stands, and Qt has heard it, before
        // anyone clicks it.
        auto server = platform::connectX11DisplayServer();
        if (!waitFor(
                [&] { return panelOnScreen() && testing::placeKnown(*hud->panel(), *server); }))
            return 0;
        settleEvents();
        return m_panelWindow;
    }
    // Clicks the panel's button `name` with the real pointer.
    int click(const char* name) {
        auto* button = hud->panel()->findChild<QAbstractButton*>(QString::fromUtf8(name));
        if (!button) return -1;
        const QPoint centre = button->mapToGlobal(button->rect().center());
        return desktop.run("xdotool mousemove " + std::to_string(centre.x()) + " " +
                           std::to_string(centre.y()) + " click 1");
    }
    // What xdotool says of the desktop, as a window id; 0 when it says nothing.
    std::uint32_t ask(const std::string& query) {
        const std::string file = (desktop.folder() / "answer").string();
        if (desktop.run("xdotool " + query + " > " + file + " 2>/dev/null") != 0) return 0;
        QFile read(QString::fromStdString(file));
        read.open(QIODevice::ReadOnly);
        return read.readAll().trimmed().split('\n').first().toUInt();
    }
    // Keeps a picture of the screen for a person to look at, when asked to.
    void keep(const char* name) {
        if (const char* folder = std::getenv("MIRVO_PANEL_SHOTS")) {
            QApplication::sync();
            QScreen* screen =
                hud && hud->panel() ? hud->panel()->screen() : QApplication::primaryScreen();
            screen->grabWindow(0).save(QString::fromUtf8(folder) + "/capture-panel-" + name +
                                       ".png");
        }
    }

    mirvo::testing::TestDesktop desktop;
    int argc = 1;
    char name[20] = "mirvo_ui_x11_tests";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> application;
    void* connection = nullptr;
    mirvo::testing::TempDir dir;
    mirvo::testing::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    testing::FakeClock clock;
    FileWriter writer;
    X11WatchedPanels* panels = nullptr;
    std::unique_ptr<AppModel> model;
    int mainShown = 0;
    std::unique_ptr<CaptureHUDController> hud;
    std::uint32_t m_panelWindow = 0;
};

TEST_F(X11CaptureHUD, SwitchesWorkWhileAnotherApplicationStaysActive) {
    if (desktop.run("command -v xmessage >/dev/null") != 0)
        GTEST_SKIP() << "xmessage is not installed";
    desktop.spawn({"xmessage", "-geometry", "1000x420+300+400", "Another application at work"});
    // Its toolkit leaves out the process id: it is found by its class.
    std::uint32_t otherWindow = 0;
    ASSERT_TRUE(waitFor([&] {
        otherWindow = ask("getactivewindow");
        return otherWindow != 0 &&
               desktop.run("xdotool search --onlyvisible --classname xmessage | grep -qx " +
                           std::to_string(otherWindow)) == 0;
    })) << "the other application is active";

    const std::uint32_t panel = openPanel();
    ASSERT_NE(panel, 0u);
    settleEvents();
    EXPECT_EQ(ask("getactivewindow"), otherWindow) << "opening the panel activates nothing";
    const QRect frame = hud->panel()->frameGeometry();
    EXPECT_EQ(frame.left(), (1600 - frame.width()) / 2) << "centred on the screen";
    EXPECT_EQ(frame.bottom() + 1, 900 - CaptureHUDController::kRise);

    const struct {
        const char* name;
        bool AppSettings::*setting;
    } sources[] = {{"Mic", &AppSettings::recordNarration},
                   {"Audio", &AppSettings::recordSystemAudio},
                   {"Camera", &AppSettings::recordWebcam}};
    for (const auto& source : sources) {
        SCOPED_TRACE(source.name);
        ASSERT_EQ(click(source.name), 0);
        ASSERT_TRUE(waitFor([&] { return model->settingsStore().settings().*source.setting; }));
        settleEvents();
        EXPECT_EQ(ask("getactivewindow"), otherWindow);
        EXPECT_NE(ask("getwindowfocus"), panel);
        EXPECT_TRUE(viewable(panel)) << "the panel stays open";
    }
    keep("over-another-application");
    EXPECT_EQ(hud->panel()->windowID(), panel);
    EXPECT_EQ(mainShown, 0);
}

TEST_F(X11CaptureHUD, AreaTakesThePanelOffTheScreenBeforeThePicker) {
    const std::uint32_t panel = openPanel();
    ASSERT_NE(panel, 0u);
    // A click right after the panel maps can be lost under load: click until it has gone.
    ASSERT_TRUE(waitFor([&] { return hud->panel() == nullptr || (click("Record Area"), false); }));
    EXPECT_FALSE(viewable(panel));
    clock.advance(kAreaPickerDelay);
    EXPECT_EQ(panels->seen, (std::vector<std::string>{"hide", "picker"}));
    ASSERT_EQ(desktop.run("xdotool key Escape"), 0);
    ASSERT_TRUE(waitFor([&] { return panels->seen.size() == 3; }));
    EXPECT_EQ(panels->seen.back(), "show");
    settleEvents();
    EXPECT_FALSE(viewable(panel)) << "bringing the application back leaves the panel closed";
}

TEST_F(X11CaptureHUD, TheHotKeyOpensThePanelAndClosesItAgain) {
    auto actions = std::make_unique<ModelHotkeyActions>();
    int toggles = 0;
    actions->setCapturePanelToggle([&] {
        ++toggles;
        hud->toggle(captureHUDParts(*model));
    });
    GlobalHotkeyService hotkeys(std::move(actions));
    hotkeys.registerHotkeys(model->settingsStore().settings());
    ASSERT_TRUE(hotkeys.panelHotkeyRegistered());

    ASSERT_EQ(desktop.run("xdotool key ctrl+alt+5"), 0);
    ASSERT_TRUE(waitFor([&] { return hud->panel() != nullptr; }));
    const std::uint32_t panel = hud->panel()->windowID();
    ASSERT_TRUE(waitFor([&] { return viewable(panel); }));
    settleEvents();
    EXPECT_EQ(toggles, 1) << "one press, one toggle";

    ASSERT_EQ(desktop.run("xdotool key ctrl+alt+5"), 0);
    ASSERT_TRUE(waitFor([&] { return toggles == 2; }));
    EXPECT_EQ(hud->panel(), nullptr);
    EXPECT_FALSE(viewable(panel));
    settleEvents();
    EXPECT_EQ(toggles, 2);
}

// The primary screen, 1920x1080 at (0, 1024), and a 1280x1024 one above it at (300, 0).
class X11CaptureHUDOnTwoScreens : public X11CaptureHUD {
  protected:
    X11CaptureHUDOnTwoScreens() : X11CaptureHUD({.twoScreens = true}) {}
};

TEST_F(X11CaptureHUDOnTwoScreens, OpensOnTheScreenUnderThePointer) {
    const QRect upper(300, 0, 1280, 1024), primary(0, 1024, 1920, 1080);
    std::vector<QRect> qtScreens;
    for (const QScreen* screen : QGuiApplication::screens())
        qtScreens.push_back(screen->geometry());
    std::sort(qtScreens.begin(), qtScreens.end(),
              [](const QRect& a, const QRect& b) { return a.y() < b.y(); });
    ASSERT_EQ(qtScreens, (std::vector<QRect>{upper, primary}));
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), primary);

    const auto server = platform::connectX11DisplayServer();
    ASSERT_NE(server, nullptr);
    // The pointer first on the screen that is not the primary (nor the first of Qt's list), then
    // on the primary, each time away from the screen's middle.
    const struct {
        const char* name;
        QPoint pointer;
        QRect screen;
    } cases[] = {{"upper-screen", {400, 900}, upper}, {"primary-screen", {1800, 1100}, primary}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(desktop.run("xdotool mousemove " + std::to_string(c.pointer.x()) + " " +
                              std::to_string(c.pointer.y())),
                  0);
        ASSERT_TRUE(waitFor([&] { return QCursor::pos() == c.pointer; }));
        hud->toggle(captureHUDParts(*model));
        ASSERT_NE(hud->panel(), nullptr);
        m_panelWindow = hud->panel()->windowID();
        ASSERT_TRUE(waitFor([&] { return panelOnScreen(); }));
        settleEvents();
        // Where the X server shows it, once the window manager has had its say.
        const std::optional<platform::PixelRect> shown = server->windowBounds(m_panelWindow);
        ASSERT_TRUE(shown.has_value());
        const QRect frame(shown->x, shown->y, shown->width, shown->height);
        EXPECT_EQ(frame.size(), hud->panel()->size());
        const int leftMargin = frame.left() - c.screen.left();
        const int rightMargin = c.screen.right() - frame.right();
        EXPECT_TRUE(c.screen.contains(frame)) << "on the screen under the pointer";
        EXPECT_LE(std::abs(leftMargin - rightMargin), 1) << "centred across the screen";
        EXPECT_EQ(c.screen.bottom() - frame.bottom(), CaptureHUDController::kRise);
        keep(c.name);

        hud->toggle(captureHUDParts(*model));
        EXPECT_EQ(hud->panel(), nullptr);
        EXPECT_FALSE(viewable(m_panelWindow));
    }
    EXPECT_EQ(mainShown, 0);
}

}  // namespace
}  // namespace mirvo::app
