// The main window on a real X server with a window manager: its frame survives into the next
// window, the model fits it to its content once and grows it once by a little, and "Enable…"
// switches the desktop's accessibility on over the session bus.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QThreadPool>
#include <QWindow>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/model/AppModel.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/ProbedModel.h"
#include "app/ui/main/MainView.h"
#include "app/ui/main/MainWindow.h"
#include "app/ui/main/SheetPresenter.h"
#include "core/tests/TempDir.h"
#include "platform/FakePermissionProbe.h"
#include "platform/tests/TestDesktop.h"

namespace mirvo::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs the event loop until `done` or some seconds passed: a loaded machine can take a while to
// map and configure a window.
bool waitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Lets the event loop run for a moment: the window manager answers a move at its own pace.
void settle() {
    const auto until = std::chrono::steady_clock::now() + 300ms;
    while (std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class X11MainWindow : public ::testing::Test {
  protected:
    explicit X11MainWindow(mirvo::testing::TestDesktop::Options options = {})
        : desktop(std::move(options)) {}

    void SetUp() override {
        if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        application = std::make_unique<QApplication>(argc, argv);
        fs::create_directories(dir.path() / "sessions");
        model = testing::probedModel(clock, writer, dir.path(), dir.path() / "sessions", probe);
        model->mainWindowState().setShowWelcome(false);
    }
    void TearDown() override {
        model.reset();
        workPool()->waitForDone();
        application.reset();
    }

    std::unique_ptr<MainWindow> openWindow() {
        auto window = std::make_unique<MainWindow>(
            *model, clock, nullptr,
            MainWindow::Options{.frameFile =
                                    QString::fromStdString((dir.path() / "frame.conf").string())});
        window->show();
        EXPECT_TRUE(waitUntil([&] { return window->windowHandle()->isExposed(); }));
        settle();
        return window;
    }

    mirvo::testing::TestDesktop desktop;
    int argc = 1;
    char name[24] = "mirvo_ui_x11_tests";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> application;
    mirvo::testing::TempDir dir;
    testing::FakeClock clock;
    FileWriter writer;
    platform::FakePermissionProbe* probe = nullptr;
    std::unique_ptr<AppModel> model;
};

TEST_F(X11MainWindow, OpensAtItsSizeAndTheNextWindowTakesTheLastFrame) {
    std::unique_ptr<MainWindow> first = openWindow();
    EXPECT_EQ(first->size(), QSize(MainWindow::kWidth, MainWindow::kHeight));
    EXPECT_EQ(first->minimumSize(), QSize(MainWindow::kMinWidth, MainWindow::kMinHeight));
    const QRect moved(140, 90, 1000, 640);
    first->setGeometry(moved);
    ASSERT_TRUE(waitUntil([&] { return first->geometry() == moved; }));
    first->close();
    EXPECT_FALSE(first->isVisible());
    first.reset();

    std::unique_ptr<MainWindow> second = openWindow();
    EXPECT_TRUE(waitUntil([&] { return second->geometry() == moved; }))
        << "at " << second->geometry().x() << "," << second->geometry().y() << " "
        << second->width() << "x" << second->height();
}

// The fit shrinks the window to its content once; a lane that needs a little more grows it once,
// by no more than it needs; later reports change nothing.
TEST_F(X11MainWindow, FitsOnceAndGrowsOnceForALane) {
    std::unique_ptr<MainWindow> window = openWindow();
    const int top = window->view()->detailTop();
    const QRect before = window->geometry();

    model->mainWindowState().setMainContentHeight(90);  // not laid out yet: spends nothing
    model->mainWindowState().fitMainWindowToContent();
    settle();
    EXPECT_EQ(window->geometry(), before);

    model->mainWindowState().setMainContentHeight(600);
    model->mainWindowState().fitMainWindowToContent();
    ASSERT_TRUE(waitUntil([&] { return window->height() == 600 + top; }))
        << window->height() << " for " << 600 + top;
    EXPECT_EQ(window->geometry().top(), before.top()) << "the top edge stays";

    model->mainWindowState().setMainContentHeight(630);
    model->mainWindowState().fitMainWindowToContent();  // spent
    model->mainWindowState().growMainWindowForLane();
    ASSERT_TRUE(waitUntil([&] { return window->height() == 630 + top; }))
        << window->height() << " for " << 630 + top;
    EXPECT_EQ(window->geometry().top(), before.top());

    model->mainWindowState().setMainContentHeight(660);
    model->mainWindowState().growMainWindowForLane();  // spent
    model->mainWindowState().setMainContentHeight(500);
    model->mainWindowState().fitMainWindowToContent();
    settle();
    EXPECT_EQ(window->height(), 630 + top);
}

// Two screens, the second above the first: a sheet opens over the main window on the window's own
// screen, centred on it and wholly inside that screen, at the same place and size each time.
class X11TwoScreens : public X11MainWindow {
  protected:
    X11TwoScreens() : X11MainWindow({.twoScreens = true}) {}
};

TEST_F(X11TwoScreens, SheetsOpenOnTheWindowsScreenWhollyVisibleEachTime) {
    std::unique_ptr<MainWindow> window = openWindow();
    const struct {
        const char* screen;
        QRect at;  // the main window's place
    } cases[] = {
        {"upper screen, at its top left", {310, 40, 1000, 640}},
        {"lower screen, at its bottom right", {1000, 1400, 900, 640}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        window->setGeometry(c.at);
        ASSERT_TRUE(waitUntil([&] { return window->geometry() == c.at; }))
            << window->geometry().x() << "," << window->geometry().y();
        settle();
        const QRect screen = window->screen()->availableGeometry();
        ASSERT_TRUE(screen.contains(window->geometry().center()));
        std::optional<QRect> first;
        for (int opening = 0; opening < 2; ++opening) {
            model->mainWindowState().setShowLibrary(true);
            QDialog* sheet = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                sheet = window->view()->sheets()->sheet(QStringLiteral("showLibrary"));
                return sheet && sheet->windowHandle() && sheet->windowHandle()->isExposed();
            }));
            settle();
            const QRect frame = sheet->frameGeometry();
            EXPECT_TRUE(screen.contains(frame))
                << opening << ": " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                << frame.height() << " on " << screen.x() << "," << screen.y() << " "
                << screen.width() << "x" << screen.height();
            EXPECT_GT(sheet->geometry().top(), frame.top()) << "the title bar is on the screen";
            if (first)
                EXPECT_EQ(frame, *first) << "the same place and size each time";
            else
                first = frame;
            model->mainWindowState().setShowLibrary(false);
            ASSERT_TRUE(waitUntil(
                [&] { return !window->view()->sheets()->sheet(QStringLiteral("showLibrary")); }));
        }
    }
}

class X11Accessibility : public X11MainWindow {
  protected:
    X11Accessibility() : X11MainWindow({.accessibility = true}) {}

    // The accessibility bus's switch as dbus-send reads it.
    std::string isEnabled() {
        const std::string file = (desktop.folder() / "a11y").string();
        if (desktop.run("dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                        "org.freedesktop.DBus.Properties.Get string:org.a11y.Status "
                        "string:IsEnabled > " +
                        file) != 0)
            return "no answer";
        QFile read(QString::fromStdString(file));
        read.open(QIODevice::ReadOnly);
        return read.readAll().contains("true") ? "true" : "false";
    }
};

// Both ways to it switch the session's accessibility on: the permission screen's row, shown while
// a grant recording needs is missing too, and the notice over the recording when only
// accessibility is.
TEST_F(X11Accessibility, EnableSwitchesTheSessionsAccessibilityOn) {
    const struct {
        const char* label;
        bool input;
        const char* button;
        const char* answer;
    } cases[] = {
        {"permission screen", false, "accessibilityButton", "permissionAnswer"},
        {"notice", true, "accessibilityNoticeButton", "accessibilityAnswer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(desktop.run("dbus-send --session --print-reply --dest=org.a11y.Bus "
                              "/org/a11y/bus org.freedesktop.DBus.Properties.Set "
                              "string:org.a11y.Status string:IsEnabled "
                              "variant:boolean:false > /dev/null"),
                  0);
        ASSERT_EQ(isEnabled(), "false");
        probe->accessible = false;
        probe->input = c.input;
        testing::pollPermissions(*model);
        std::unique_ptr<MainWindow> window = openWindow();
        auto* enable = window->findChild<QAbstractButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(enable, nullptr);
        ASSERT_TRUE(enable->isVisible());
        enable->click();
        const auto* answer = window->findChild<QLabel*>(QString::fromLatin1(c.answer));
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(isEnabled(), "true") << answer->text().toStdString();
    }
}

}  // namespace
}  // namespace mirvo::app
