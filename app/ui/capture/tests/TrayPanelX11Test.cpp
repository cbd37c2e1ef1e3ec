// The tray icon in a real tray (tint2 on a private Xvfb with openbox): it appears once the tray
// does, a click opens the panel at the icon, a second click closes it for good, and the panel's
// Stop row ends a take.
#include <gtest/gtest.h>
#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/ui/capture/MenuBarPanel.h"
#include "app/ui/capture/TrayIcon.h"
#include "app/ui/capture/WidgetRecordingPanels.h"
#include "app/ui/capture/tests/PlaceKnown.h"
#include "app/ui/capture/tests/TrayTestModel.h"
#include "platform/tests/TestDesktop.h"
#include "platform/x11/X11DisplayServer.h"

namespace mirvo::app {
namespace {

using namespace std::chrono_literals;
using Kind = AppModel::Phase::Kind;

// Runs the event loop until `done` or some seconds passed (a loaded machine is slow to map).
bool eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void runEventsFor(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class TrayPanelX11 : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
        if (desktop.run("command -v tint2 >/dev/null") != 0)
            GTEST_SKIP() << "tint2 (the tray host) is not installed";
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        application = std::make_unique<QApplication>(argc, argv);
        t = std::make_unique<testing::TrayTestModel>();
        panel = std::make_unique<MenuBarPanel>(
            t->model->status(), t->model->settingsStore(), t->model->takes(),
            t->model->captureTools(), t->model->permissionMonitor(), MenuBarPanel::Options{});
        tray = std::make_unique<TrayIcon>();
        tray->setPanel(panel.get());
    }
    void TearDown() override {
        tray.reset();
        panel.reset();
        t.reset();
    }

    // Brings up the tray and waits for the icon in it.
    void startTray() {
        tray->show();
        desktop.spawn({"tint2"});
        ASSERT_FALSE(iconInPlace().isEmpty());
    }
    // Where the icon shows, once a click there reaches it: the tray embeds the icon first and
    // places it after, and Qt hears of its place after that. Empty when that never comes.
    QRect iconInPlace() {
        auto server = platform::connectX11DisplayServer();
        QRect at;
        const bool ready = eventually([&] {
            at = tray->geometry();
            const auto widgets = QApplication::topLevelWidgets();
            const auto icon = std::find_if(widgets.begin(), widgets.end(), [](QWidget* w) {
                return w->inherits("QSystemTrayIconSys");
            });
            return tray->shown() && !at.isEmpty() && icon != widgets.end() &&
                   testing::shownAt(std::uint32_t((*icon)->winId()), at, *server);
        });
        return ready ? at : QRect();
    }
    // A real click, through the X server, at `point` (global pixels).
    void clickAt(QPoint point) {
        ASSERT_EQ(desktop.run("xdotool mousemove " + std::to_string(point.x()) + " " +
                              std::to_string(point.y()) + " click 1"),
                  0);
    }
    void keep(const char* name) {
        if (const char* folder = std::getenv("MIRVO_PANEL_SHOTS"))
            QApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(folder) + "/tray-" +
                                                              name + ".png");
    }

    mirvo::testing::TestDesktop desktop{{.width = 1600, .height = 900}};
    int argc = 1;
    char name[24] = "mirvo_ui_x11_tests";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> application;
    std::unique_ptr<testing::TrayTestModel> t;
    std::unique_ptr<MenuBarPanel> panel;
    std::unique_ptr<TrayIcon> tray;
};

TEST_F(TrayPanelX11, TheIconComesWithATrayAndTwoClicksOpenAndCloseThePanel) {
    WidgetRecordingPanels panels(tray.get());
    QSignalSpy came(tray.get(), &TrayIcon::availabilityChanged);
    EXPECT_FALSE(tray->show()) << "no tray yet";
    EXPECT_FALSE(panels.trayAvailable()) << "the stop panel stays the way to stop";
    desktop.spawn({"tint2"});
    ASSERT_TRUE(eventually([&] { return came.count() == 1; }));
    EXPECT_TRUE(came.at(0).at(0).toBool());
    EXPECT_TRUE(panels.trayAvailable());
    const QRect icon = iconInPlace();
    ASSERT_FALSE(icon.isEmpty());

    clickAt(icon.center());
    ASSERT_TRUE(eventually([&] { return panel->isVisible(); }));
    const QRect shown = panel->frameGeometry();
    EXPECT_TRUE(QApplication::primaryScreen()->geometry().contains(shown)) << "on the screen";
    EXPECT_FALSE(shown.intersects(icon)) << "beside the icon, not over it";
    EXPECT_EQ(shown.topLeft(),
              TrayIcon::panelPosition(shown.size(), icon,
                                      QApplication::primaryScreen()->availableGeometry()));
    keep("idle");

    clickAt(icon.center());
    ASSERT_TRUE(eventually([&] { return !panel->isVisible(); }));
    // The press that closed the panel must not come back as a click that opens it again.
    runEventsFor(500ms);
    EXPECT_FALSE(panel->isVisible());
    clickAt(icon.center());
    EXPECT_TRUE(eventually([&] { return panel->isVisible(); })) << "a third click opens it";
}

// A take hides the application's windows; the icon, the way to stop the take, stays in the tray.
TEST_F(TrayPanelX11, HidingTheApplicationLeavesTheIconInTheTray) {
    ASSERT_NO_FATAL_FAILURE(startTray());
    WidgetRecordingPanels panels(tray.get());
    panels.hideApplication();
    EXPECT_TRUE(panels.trayAvailable());
    clickAt(tray->geometry().center());
    EXPECT_TRUE(eventually([&] { return panel->isVisible(); }));
}

TEST_F(TrayPanelX11, StopRecordingInThePanelStopsTheTake) {
    ASSERT_NO_FATAL_FAILURE(startTray());
    AppSettings settings = t->model->settingsStore().settings();
    settings.countdownSeconds = 0;
    t->model->settingsStore().setSettings(settings);
    t->model->takes().startRecording(capture::CaptureTarget::display());
    ASSERT_TRUE(t->settleInto(Kind::recording));

    clickAt(tray->geometry().center());
    ASSERT_TRUE(eventually([&] { return panel->isVisible(); }));
    auto* stop = panel->findChild<QWidget*>(QStringLiteral("recordingRow"));
    ASSERT_TRUE(stop && stop->isVisible());
    EXPECT_TRUE(panel->ticking());
    keep("recording");
    clickAt(stop->mapToGlobal(stop->rect().center()));
    EXPECT_TRUE(eventually([&] { return t->model->status().phase().kind == Kind::idle; }));
    EXPECT_FALSE(panel->isVisible());
    ASSERT_EQ(t->bundles.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(t->bundles[0] / "meta.json"));
}

}  // namespace
}  // namespace mirvo::app
