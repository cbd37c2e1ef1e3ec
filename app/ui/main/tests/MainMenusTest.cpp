#include "app/ui/main/MainMenus.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/FakeDisplayServer.h"
#include "app/model/tests/ProbedModel.h"
#include "app/ui/capture/ScreenLocator.h"
#include "app/ui/main/MainWindow.h"
#include "app/ui/sheets/AboutWindow.h"
#include "core/FileIO.h"
#include "core/SessionBundle.h"
#include "core/tests/ScopedEnv.h"
#include "core/tests/TempDir.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using capture::CaptureTarget;

// Remembers the target of every take the model begins to count down for; the volume has room.
struct MenusFakeCapture final : CaptureService {
    explicit MenusFakeCapture(std::vector<CaptureTarget>& asked) : asked(asked) {}
    std::unique_ptr<Take> makeTake(const fs::path&, TakeSettings) override {
        throw std::runtime_error("no takes in the menus' tests");
    }
    std::int64_t freeBytes(const fs::path&) override { return std::int64_t(1) << 40; }
    std::vector<QRect> screens() override { return {QRect(0, 0, 1920, 1080)}; }
    std::optional<QRect> screenFor(const CaptureTarget& target) override {
        asked.push_back(target);
        return QRect(0, 0, 1920, 1080);
    }
    std::vector<CaptureTarget>& asked;
};

// The menus of a main window over a model with a fake capture and grants the test sets.
class MainMenusTest : public ::testing::Test {
  protected:
    MainMenusTest() { fs::create_directories(sessions); }
    ~MainMenusTest() override {
        window.reset();
        model.reset();
    }

    void open(MainMenus::Options menus = {}) {
        if (!menus.screens) menus.screens = [this] { return screens; };
        model = testing::probedModel(clock, writer, dir.path(), sessions, probe,
                                     std::make_unique<MenusFakeCapture>(asked));
        model->mainWindowState().setShowWelcome(false);
        window = std::make_unique<MainWindow>(
            *model, clock, nullptr,
            MainWindow::Options{
                .menus = std::move(menus),
                .frameFile = QString::fromStdString((dir.path() / "frame.conf").string())});
        window->show();
    }

    fs::path addBundle(const std::string& name, bool exported) {
        SessionMeta meta;
        meta.duration = 12;
        meta.title = name;
        const fs::path bundle = sessions / (name + ".mirvo");
        fs::create_directories(bundle);
        replaceFile(bundle / "meta.json", SessionBundle::encodeMeta(meta));
        if (exported) std::ofstream(sessions / (name + ".mp4")) << "mp4";
        return bundle;
    }

    QAction* action(const QString& name) const {
        QAction* found = window->findChild<QAction*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // What the menu shows left of the shortcut column, and in it.
    QString title(const QString& name) const { return action(name)->text().section('\t', 0, 0); }
    QString keys(const QString& name) const { return action(name)->text().section('\t', 1); }

    mirvo::testing::TempDir dir;
    fs::path sessions = dir.path() / "Videos" / "Mirvo";
    mirvo::testing::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    testing::FakeClock clock;
    FileWriter writer;
    platform::FakePermissionProbe* probe = nullptr;
    std::vector<CaptureTarget> asked;
    std::vector<MainMenus::ScreenChoice> screens = {{QStringLiteral("Built-in Display"), 70}};
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
};

// Recording needs an idle application and the three grants; the export items need a selected
// recording (an idle application to make one, an export to copy); a recording cannot be deleted
// while it is exported. Everything else is always there.
TEST_F(MainMenusTest, EnabledStatesFollowPhaseGrantsAndSelection) {
    using Kind = AppModel::Phase::Kind;
    screens.push_back({QStringLiteral("HDMI-1"), 71});
    open();
    const fs::path plain = addBundle("Plain", false);
    const fs::path exported = addBundle("Exported", true);
    testing::rescanLibrary(*model);

    // Record Screen, Window…, Area…, Display | Stop | Export Video, Copy Video, Export GIF,
    // Share…, Cancel Export | Rename, Delete.
    const QString flagged[] = {"recordScreen",  "recordWindow",    "recordArea",
                               "recordDisplay", "stopRecording",   "exportVideo",
                               "copyVideo",     "exportGif",       "share",
                               "cancelExport",  "renameRecording", "deleteRecording"};
    const int groups[] = {4, 1, 5, 2};
    const auto enabled = [&] {
        std::string flags;
        std::size_t next = 0;
        for (const int size : groups) {
            if (!flags.empty()) flags += ' ';
            for (int i = 0; i < size; ++i)
                flags += action(flagged[next++])->isEnabled() ? '1' : '0';
        }
        return flags;
    };
    const QString always[] = {"recordings",     "screenshotScreen", "screenshotWindow",
                              "screenshotArea", "scrollingCapture", "capturePanel",
                              "toggleSidebar",  "tabEdit",          "tabCamera",
                              "tabStyle",       "tabSound",         "tabCards",
                              "tabCanvas",      "welcomeTour",      "checkForUpdates",
                              "about",          "closeWindow",      "quit"};

    const struct {
        AppModel::Phase phase;
        bool granted;
        const char* none;  // nothing selected
        const char* selected;
        const char* exported;  // selected, with its video beside it
    } cases[] = {
        {{}, true, "1111 0 00000 00", "1111 0 10110 11", "1111 0 11110 11"},
        {{}, false, "0000 0 00000 00", "0000 0 10110 11", "0000 0 11110 11"},
        {{Kind::countingDown}, true, "0000 0 00000 00", "0000 0 00010 11", "0000 0 01010 11"},
        {{Kind::countingDown}, false, "0000 0 00000 00", "0000 0 00010 11", "0000 0 01010 11"},
        {{Kind::recording}, true, "0000 1 00000 00", "0000 1 00010 11", "0000 1 01010 11"},
        {{Kind::recording}, false, "0000 1 00000 00", "0000 1 00010 11", "0000 1 01010 11"},
        {AppModel::Phase::rendering(0.4), true, "0000 0 00001 00", "0000 0 00011 10",
         "0000 0 01011 10"},
        {AppModel::Phase::rendering(0.4), false, "0000 0 00001 00", "0000 0 00011 10",
         "0000 0 01011 10"},
        {{Kind::exportingGIF}, true, "0000 0 00000 00", "0000 0 00010 10", "0000 0 01010 10"},
        {{Kind::exportingGIF}, false, "0000 0 00000 00", "0000 0 00010 10", "0000 0 01010 10"},
    };
    // The grant missing on each run: none, or accessibility, which recording does not need, give
    // the granted rows; the screen or the input on its own the others.
    using Probe = platform::FakePermissionProbe;
    const std::vector<bool Probe::*> missingWhenGranted = {nullptr, &Probe::accessible};
    const std::vector<bool Probe::*> missingWhenNot = {&Probe::screen, &Probe::input};
    const std::optional<fs::path> selections[] = {std::nullopt, plain, exported};
    for (const auto& c : cases) {
        for (std::size_t s = 0; s < 3; ++s) {
            const auto& runs = c.granted ? missingWhenGranted : missingWhenNot;
            for (std::size_t missing = 0; missing < runs.size(); ++missing) {
                model->status().setPhase({});
                model->selectSession(selections[s]);
                probe->screen = probe->input = probe->accessible = true;
                if (runs[missing]) probe->*runs[missing] = false;
                testing::pollPermissions(*model);
                model->status().setPhase(c.phase);
                const char* expected[] = {c.none, c.selected, c.exported};
                SCOPED_TRACE(::testing::Message()
                             << "phase " << int(c.phase.kind) << ", missing " << missing
                             << (c.granted ? " of the granted runs" : "") << ", selection " << s);
                EXPECT_EQ(enabled(), expected[s]);
                for (const QString& name : always)
                    EXPECT_TRUE(action(name)->isEnabled()) << name.toStdString();
                EXPECT_FALSE(action("undo")->isEnabled());
                EXPECT_FALSE(action("redo")->isEnabled());
            }
        }
    }
}

// The screenshot commands have a menu of their own after File, the capture panel last in it.
TEST_F(MainMenusTest, ScreenshotMenuFollowsFile) {
    open();
    QStringList menus;
    QMenu* screenshot = nullptr;
    for (QAction* entry : window->menuBar()->actions()) {
        menus << entry->text().remove('&');
        if (entry->text() == "&Screenshot") screenshot = entry->menu();
    }
    EXPECT_EQ(menus, (QStringList{"File", "Screenshot", "Edit", "View", "Help"}));
    ASSERT_NE(screenshot, nullptr);
    QStringList items;
    for (const QAction* item : screenshot->actions())
        items << (item->isSeparator() ? "—" : item->text().section('\t', 0, 0));
    EXPECT_EQ(items, (QStringList{"Screenshot Screen", "Screenshot Window…", "Screenshot Area…",
                                  "Scrolling Capture…", "—", "Capture Panel"}));
    for (const QAction* item : window->menuBar()->actions().front()->menu()->actions())
        EXPECT_FALSE(item->text().contains("Open Window")) << "the window picker lists windows";
}

// The rebindable items take their combination from the settings' table, the others keep theirs;
// the menu names Super as the settings do; a combination wanted twice goes to the first item.
TEST_F(MainMenusTest, ShortcutsComeFromTheSettingsTable) {
    open();
    const auto bind = [&](ShortcutAction action, std::optional<KeyCombo> combo) {
        model->hotkeyBindings().setCombo(combo, action);
    };
    const auto shows = [&](const QString& name, const char* shown, const char* portable) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(keys(name).toStdString(), shown);
        EXPECT_EQ(action(name)->shortcut().toString(QKeySequence::PortableText).toStdString(),
                  portable);
    };
    const struct {
        const char* name;
        const char* keys;
    } defaults[] = {
        {"recordScreen", "Ctrl+N"},
        {"recordWindow", "Ctrl+Shift+N"},
        {"recordArea", "Ctrl+Alt+N"},
        {"recordings", "Ctrl+L"},
        {"exportVideo", "Ctrl+E"},
        {"copyVideo", "Ctrl+Shift+C"},
        {"closeWindow", "Ctrl+W"},
        {"quit", "Ctrl+Q"},
        {"undo", "Ctrl+Z"},
        {"redo", "Ctrl+Shift+Z"},
        {"deleteRecording", "Ctrl+Backspace"},
        {"toggleSidebar", "Ctrl+Alt+I"},
        {"tabEdit", "Ctrl+1"},
        {"tabCanvas", "Ctrl+6"},
    };
    for (const auto& d : defaults) shows(d.name, d.keys, d.keys);
    // The screenshot items' defaults hold control, which is Super here.
    const struct {
        const char* name;
        const char* shown;
        const char* portable;
    } super[] = {
        {"screenshotScreen", "Ctrl+Super+1", "Meta+Ctrl+1"},
        {"screenshotWindow", "Ctrl+Super+2", "Meta+Ctrl+2"},
        {"screenshotArea", "Ctrl+Super+3", "Meta+Ctrl+3"},
        {"scrollingCapture", "Ctrl+Super+4", "Meta+Ctrl+4"},
    };
    for (const auto& d : super) shows(d.name, d.shown, d.portable);
    shows("capturePanel", "Ctrl+Alt+5", "Ctrl+Alt+5");
    EXPECT_EQ(action("scrollingCapture")->text(), "Scrolling Capture…\tCtrl+Super+4");
    bind(ShortcutAction::capturePanel, KeyCombo("h", true, true, false, false));
    shows("capturePanel", "Ctrl+Shift+H", "Ctrl+Shift+H");
    bind(ShortcutAction::capturePanel, std::nullopt);
    for (const char* bare :
         {"recordDisplay", "stopRecording", "exportGif", "renameRecording", "welcomeTour", "about"})
        EXPECT_TRUE(action(bare)->shortcut().isEmpty()) << bare;
    EXPECT_EQ(action("recordScreen")->text(), "Record Screen\tCtrl+N");

    bind(ShortcutAction::recordScreen, KeyCombo("r", false, false, true, true));
    EXPECT_EQ(action("recordScreen")->text(), "Record Screen\tAlt+Super+R");
    shows("recordScreen", "Alt+Super+R", "Meta+Alt+R");
    bind(ShortcutAction::recordScreen, std::nullopt);
    shows("recordScreen", "Ctrl+N", "Ctrl+N");

    // A function key has its key here.
    bind(ShortcutAction::exportVideo, KeyCombo("f5", false, false, false, false));
    shows("exportVideo", "F5", "F5");

    // Later in the menus than Record Screen: Recordings… goes without, and shows none.
    bind(ShortcutAction::recordings, KeyCombo("n", true, false, false, false));
    shows("recordScreen", "Ctrl+N", "Ctrl+N");
    shows("recordings", "", "");
    EXPECT_EQ(action("recordings")->text(), "Recordings…");
    // Earlier than Undo: Copy Video takes Undo's combination from it.
    bind(ShortcutAction::copyVideo, KeyCombo("z", true, false, false, false));
    shows("copyVideo", "Ctrl+Z", "Ctrl+Z");
    shows("undo", "", "");
    bind(ShortcutAction::copyVideo, std::nullopt);
    shows("undo", "Ctrl+Z", "Ctrl+Z");
    bind(ShortcutAction::recordings, std::nullopt);
    shows("recordings", "Ctrl+L", "Ctrl+L");

    // A key with no key on the keyboard leaves the item without a shortcut.
    bind(ShortcutAction::recordArea, KeyCombo("home", true, false, false, false));
    shows("recordArea", "", "");
    EXPECT_EQ(action("recordArea")->text(), "Record Area…");
}

// The undo item names the step it would undo, and reads "Undo" alone, off, with none left.
TEST_F(MainMenusTest, UndoAndRedoNameTheTrim) {
    open();
    addBundle("Demo", false);
    testing::rescanLibrary(*model);
    ASSERT_TRUE(model->recordings().selected());
    model->editSession().setTrimStart(2.5);
    clock.runPending();
    EXPECT_EQ(action("undo")->text(), "Undo Trim\tCtrl+Z");
    EXPECT_TRUE(action("undo")->isEnabled());
    EXPECT_FALSE(action("redo")->isEnabled());

    action("undo")->trigger();
    EXPECT_EQ(model->editSession().edit().trimStart, 0);
    EXPECT_EQ(action("undo")->text(), "Undo\tCtrl+Z");
    EXPECT_FALSE(action("undo")->isEnabled());
    EXPECT_EQ(action("redo")->text(), "Redo Trim\tCtrl+Shift+Z");
    EXPECT_TRUE(action("redo")->isEnabled());

    action("redo")->trigger();
    EXPECT_EQ(model->editSession().edit().trimStart, 2.5);
    EXPECT_EQ(action("redo")->text(), "Redo\tCtrl+Shift+Z");
}

// "About Mirvo" shows one window; closing hides it, and the item brings the same one back.
TEST_F(MainMenusTest, AboutShowsTheOneWindowAgain) {
    open();
    action("about")->trigger();
    action("about")->trigger();
    const auto abouts = window->findChildren<AboutWindow*>();
    ASSERT_EQ(abouts.size(), 1);
    AboutWindow* about = abouts.front();
    EXPECT_TRUE(about->isVisible());
    about->close();
    EXPECT_FALSE(about->isVisible());
    action("about")->trigger();
    EXPECT_EQ(window->findChildren<AboutWindow*>(), QList<AboutWindow*>{about});
    EXPECT_TRUE(about->isVisible());
}

// "Record Display" is there from two screens on, with an item per screen in the desktop's order,
// and follows screens coming and going; an item records its screen.
TEST_F(MainMenusTest, RecordDisplayListsTheScreensFromTwoOn) {
    open();
    QAction* displays = action("recordDisplay");
    EXPECT_FALSE(displays->isVisible()) << "one screen";

    screens.push_back({QStringLiteral("Dell Inc. U2720Q"), 71});
    emit qGuiApp->screenAdded(QGuiApplication::primaryScreen());
    ASSERT_TRUE(displays->isVisible());
    QStringList titles;
    for (const QAction* item : displays->menu()->actions()) titles << item->text();
    EXPECT_EQ(titles, (QStringList{"1: Built-in Display", "2: Dell Inc. U2720Q"}));

    displays->menu()->actions().at(1)->trigger();
    EXPECT_EQ(asked, std::vector<CaptureTarget>{CaptureTarget::screen(71)});
    EXPECT_EQ(model->status().phase().kind, AppModel::Phase::Kind::countingDown);

    screens.pop_back();
    emit qGuiApp->screenRemoved(QGuiApplication::primaryScreen());
    EXPECT_FALSE(displays->isVisible());
}

TEST(MainMenusScreens, DesktopScreensNameEachScreenWithTheDisplayShowingIt) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect g = screen->geometry();
    FakeDisplayServer server;
    server.screens = {{90, {g.right() + 100, 0, 640, 480}, true},
                      {91, {g.x(), g.y(), g.width(), g.height()}, false}};
    const auto screens = MainMenus::desktopScreens(&server);
    ASSERT_EQ(screens.size(), std::size_t(QGuiApplication::screens().size()));
    EXPECT_EQ(screens.front().name, ScreenLocator::displayName(*screen));
    EXPECT_EQ(screens.front().displayID, 91u);
    EXPECT_EQ(MainMenus::desktopScreens(nullptr).front().displayID, 0u);
}

// The sidebar item says what it will do; a tab's key shows the inspector at that tab.
TEST_F(MainMenusTest, ViewItemsShowTheSidebarAndItsTabs) {
    open();
    ASSERT_TRUE(model->mainWindowState().showInspector());
    EXPECT_EQ(title("toggleSidebar"), "Hide Settings Sidebar");
    action("toggleSidebar")->trigger();
    EXPECT_FALSE(model->mainWindowState().showInspector());
    EXPECT_EQ(title("toggleSidebar"), "Show Settings Sidebar");

    EXPECT_EQ(title("tabSound"), "Sound Tab");
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_4, Qt::ControlModifier);
    EXPECT_TRUE(model->mainWindowState().showInspector());
    EXPECT_EQ(model->mainWindowState().inspectorTab(), SettingsTab::sound);
    EXPECT_EQ(title("toggleSidebar"), "Hide Settings Sidebar");
}

// Each item that opens something sets the model's value for it, or asks the window's owner;
// Close Window only hides the window.
TEST_F(MainMenusTest, ItemsOpenWhatTheyName) {
    QUrl opened;
    int panelToggles = 0;
    BuildInfo build = BuildInfo::current();
    build.webHost = QStringLiteral("mirvo.test");
    open({.build = build,
          .openUrl = [&](const QUrl& url) { opened = url; },
          .toggleCapturePanel = [&] { ++panelToggles; }});
    const struct {
        const char* name;
        std::function<bool()> done;
    } cases[] = {
        {"recordWindow", [&] { return model->mainWindowState().pendingWindowPicker(); }},
        {"screenshotWindow", [&] { return model->mainWindowState().pendingShotWindowPicker(); }},
        {"capturePanel", [&] { return panelToggles == 1; }},
        {"recordings", [&] { return model->mainWindowState().showLibrary(); }},
        {"welcomeTour", [&] { return model->mainWindowState().showWelcome(); }},
        {"mirvoHelp", [&] { return opened == QUrl("https://mirvo.test/support"); }},
        {"closeWindow", [&] { return !window->isVisible(); }},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.done()) << c.name;
        action(c.name)->trigger();
        EXPECT_TRUE(c.done()) << c.name;
    }

    window.reset();
    model.reset();
    build.webHost.clear();
    open({.build = build, .openUrl = [&](const QUrl& url) { opened = url; }});
    EXPECT_FALSE(action("mirvoHelp")->isEnabled()) << "a build without a web host has no help page";
}

}  // namespace
}  // namespace mirvo::app
