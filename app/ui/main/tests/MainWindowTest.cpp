#include "app/ui/main/MainWindow.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/ProbedModel.h"
#include "app/preview/LivePreviewEngine.h"
#include "app/ui/inspector/MusicSection.h"
#include "app/ui/kit/OwnedWindow.h"
#include "app/ui/main/LivePreviewPane.h"
#include "app/ui/main/RenderingToast.h"
#include "app/ui/main/SessionLayout.h"
#include "app/ui/main/ShareMenu.h"
#include "app/ui/main/SheetPresenter.h"
#include "app/ui/main/ToastView.h"
#include "app/ui/settings/SettingsWindow.h"
#include "app/ui/sheets/AboutWindow.h"
#include "app/ui/sheets/LibrarySheet.h"
#include "app/ui/sheets/RenameDialog.h"
#include "core/FileIO.h"
#include "core/Json.h"
#include "core/SessionBundle.h"
#include "core/tests/TempDir.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

struct GrantingProbe final : platform::PermissionProbe {
    explicit GrantingProbe(bool accessible) : accessible(accessible) {}
    bool waylandSession() override { return false; }
    bool screenCapture() override { return true; }
    bool inputListening() override { return true; }
    bool accessibility() override { return accessible; }
    bool microphone() override { return true; }
    bool camera() override { return true; }
    const bool accessible;
};

// Remembers the alerts it was asked and answers each with `answer`.
struct RecordingAlerts final : AlertService {
    int runAlert(const Alert& alert) override {
        asked.push_back(alert);
        return answer;
    }
    void activateApplication() override {}
    std::vector<Alert> asked;
    int answer = -1;
};

// Remembers what each share action handed the desktop.
struct RecordingShare final : DesktopShare {
    RecordingShare(std::vector<std::string>& handed, bool mail) : handed(handed), mail(mail) {}
    void showInFolder(const fs::path& file) override { handed.push_back("show " + file.string()); }
    void copyFile(const fs::path& file) override { handed.push_back("copy " + file.string()); }
    void openWithDefaultApplication(const fs::path& file) override {
        handed.push_back("open " + file.string());
    }
    bool canEmail() const override { return mail; }
    void email(const fs::path& file) override { handed.push_back("email " + file.string()); }
    std::vector<std::string>& handed;
    bool mail;
};

// A model on a temporary data folder, defaults file and sessions folder, with a fake clock, and
// its window.
class MainWindowTest : public ::testing::Test {
  protected:
    MainWindowTest() {
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldDataHome = old;
        ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
        fs::create_directories(sessions);
    }
    ~MainWindowTest() override {
        window.reset();
        model.reset();
        if (oldDataHome)
            ::setenv("XDG_DATA_HOME", oldDataHome->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    fs::path addBundle(const std::string& name, const std::optional<std::string>& title) {
        SessionMeta meta;
        meta.duration = 12;
        meta.title = title;
        const fs::path bundle = sessions / name;
        fs::create_directories(bundle);
        replaceFile(bundle / "meta.json", SessionBundle::encodeMeta(meta));
        return bundle;
    }

    bool accessible = true;  // what the next open()'s probe says of accessibility

    // `share` null: a desktop that takes nothing. `withPreview`: the model owns a preview engine
    // that the window shows, as in the application.
    void open(std::unique_ptr<DesktopShare> share = nullptr, bool withPreview = false) {
        auto alertService = std::make_unique<RecordingAlerts>();
        alerts = alertService.get();
        AppServices services{clock,
                             writer,
                             std::make_unique<UserDefaults>(
                                 QString::fromStdString((dir.path() / "Mirvo.conf").string())),
                             nullptr,
                             nullptr,
                             nullptr,
                             std::move(alertService),
                             std::make_unique<GrantingProbe>(accessible)};
        services.share = std::move(share);
        LivePreviewEngine* previewEngine = nullptr;
        if (withPreview) {
            auto engine = std::make_unique<LivePreviewEngine>(clock);
            previewEngine = engine.get();
            services.preview = std::move(engine);
        }
        model = std::make_unique<AppModel>(std::move(services), sessions);
        window = std::make_unique<MainWindow>(
            *model, clock, previewEngine,
            MainWindow::Options{.frameFile =
                                    QString::fromStdString((dir.path() / "frame.conf").string())});
        window->show();
    }

    // The sheet the model's flag has open now.
    QDialog* sheet(const char* flag) const {
        return window->view()->sheets()->sheet(QString::fromLatin1(flag));
    }

    QAction* action(const char* name) const {
        return window->findChild<QAction*>(QString::fromLatin1(name));
    }

    std::optional<std::string> title(const fs::path& bundle) const {
        return json::decode<SessionMeta>(readFile(bundle / "meta.json")).title;
    }

    mirvo::testing::TempDir dir;
    fs::path sessions = dir.path() / "Videos" / "Mirvo";
    std::optional<std::string> oldDataHome;
    testing::FakeClock clock;
    FileWriter writer;
    RecordingAlerts* alerts = nullptr;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
};

// The Edit menu names the steps the undo manager would take, and is off when there is none.
TEST_F(MainWindowTest, UndoMenuFollowsTheUndoManager) {
    open();
    QAction* undo = action("undo");
    QAction* redo = action("redo");
    ASSERT_TRUE(undo && redo);
    EXPECT_EQ(undo->text(), "Undo\tCtrl+Z");
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    int value = 1;
    UndoManager& manager = model->editSession().undoManager();
    // Assigns and registers the assignment back, as the model's setters do.
    std::function<void(int)> set = [&](int to) {
        const int old = value;
        value = to;
        manager.registerUndo([&set, old] { set(old); });
    };
    set(2);
    manager.setActionName(QStringLiteral("Trim Start"));
    clock.runPending();
    EXPECT_EQ(undo->text(), "Undo Trim Start\tCtrl+Z");
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    undo->trigger();
    EXPECT_EQ(value, 1);
    EXPECT_EQ(undo->text(), "Undo\tCtrl+Z");
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(redo->text(), "Redo Trim Start\tCtrl+Shift+Z");
    EXPECT_TRUE(redo->isEnabled());

    redo->trigger();
    EXPECT_EQ(value, 2);
    EXPECT_EQ(undo->text(), "Undo Trim Start\tCtrl+Z");
    EXPECT_FALSE(redo->isEnabled());
}

// The File menu acts on the selected recording, and is off without one; the library sheet says
// when there are no recordings yet.
TEST_F(MainWindowTest, FileMenuActsOnTheSelectedRecording) {
    open();
    EXPECT_FALSE(action("renameRecording")->isEnabled());
    EXPECT_FALSE(action("deleteRecording")->isEnabled());
    model->mainWindowState().setShowLibrary(true);
    ASSERT_NE(sheet("showLibrary"), nullptr);
    auto* library = qobject_cast<LibrarySheet*>(sheet("showLibrary"));
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(library->showsEmptyState());
    EXPECT_EQ(library->emptyTitle(), "No recordings yet");

    const fs::path bundle = addBundle("A.mirvo", "Demo");
    testing::rescanLibrary(*model);
    ASSERT_EQ(model->recordings().selected(), bundle);
    EXPECT_FALSE(library->showsEmptyState());
    model->mainWindowState().setShowLibrary(false);
    EXPECT_TRUE(action("renameRecording")->isEnabled());
    alerts->answer = 1;
    action("deleteRecording")->trigger();
    ASSERT_EQ(alerts->asked.size(), 1u);
    EXPECT_EQ(alerts->asked[0].message, "Move “Demo” to the Trash?");
    EXPECT_TRUE(fs::exists(bundle));
}

// The preview shows in the detail column while a recording is selected, at the edit's shape, and
// the Sound tab of the inspector holds the music controls; a window given no engine has no
// preview.
TEST_F(MainWindowTest, PreviewShowsTheSelectedRecording) {
    open(nullptr, true);
    // The preview is built when a recording is first shown, as the Sound pane is when its tab is.
    EXPECT_EQ(window->findChild<LivePreviewPane*>(), nullptr);
    model->mainWindowState().setInspectorTab(SettingsTab::sound);
    auto* music = window->findChild<MusicSection*>();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isVisible());  // the Sound pane's, with a recording or without

    addBundle("A.mirvo", "Demo");
    testing::rescanLibrary(*model);
    ASSERT_TRUE(model->recordings().selected().has_value());
    auto* pane = window->findChild<LivePreviewPane*>();
    ASSERT_NE(pane, nullptr);
    EXPECT_NEAR(pane->aspect(), 16.0 / 9.0, 1e-9);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_TRUE(music->isVisible());
    model->mainWindowState().setInspectorTab(SettingsTab::edit);
    EXPECT_FALSE(music->isVisible());
    model->selectSession(std::nullopt);
    EXPECT_FALSE(pane->isVisible());

    window.reset();
    model.reset();
    open();
    EXPECT_EQ(window->findChild<LivePreviewPane*>(), nullptr);
}

// A preview between its bounds fills the column: the fit finds nothing to take away, at this start
// or the next (a window shrinking at every start would end at the smallest preview), and with the
// accessibility notice above the recording as without it (the notice is not room to spare).
TEST_F(MainWindowTest, FitLeavesAWindowThatThePreviewFills) {
    addBundle("A.mirvo", "Demo");
    for (const bool withAccessibility : {true, false}) {
        accessible = withAccessibility;
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(::testing::Message()
                         << "accessibility " << withAccessibility << ", start " << start);
            open(nullptr, true);
            ASSERT_TRUE(model->recordings().selected().has_value());
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return model->mainWindowState().mainContentHeight() > 100; }));
            QCoreApplication::processEvents();
            EXPECT_EQ(window->height(), 760);
            window.reset();
            model.reset();
        }
    }
}

// What the File menu offers follows what the application is doing: a take is started only when
// idle and stopped only while recording, an export needs a selected recording and an idle
// application, only a running render can be cancelled and the recording cannot go to the Trash
// while it is exported; only a render shows its progress.
TEST_F(MainWindowTest, RecordAndExportCommandsFollowThePhase) {
    using Kind = AppModel::Phase::Kind;
    open();
    const char* names[] = {"recordScreen", "recordWindow", "recordArea",   "stopRecording",
                           "exportVideo",  "exportGif",    "cancelExport", "deleteRecording"};
    const auto enabled = [&] {
        std::string flags;
        for (const char* name : names) flags += action(name)->isEnabled() ? '1' : '0';
        return flags;
    };
    EXPECT_EQ(enabled(), "11100000") << "idle, nothing selected";
    addBundle("A.mirvo", "Demo");
    testing::rescanLibrary(*model);
    const struct {
        AppModel::Phase phase;
        const char* flags;
        const char* name;
        const char* percent;  // none: no rendering toast
    } cases[] = {
        {AppModel::Phase{}, "11101101", "idle", nullptr},
        {AppModel::Phase{Kind::countingDown}, "00000001", "counting down", nullptr},
        {AppModel::Phase{Kind::recording}, "00010001", "recording", nullptr},
        {AppModel::Phase::rendering(0.42), "00000010", "rendering", "42%"},
        {AppModel::Phase::rendering(0.999), "00000010", "nearly rendered", "99%"},
        {AppModel::Phase{Kind::exportingGIF}, "00000000", "making a GIF", nullptr},
    };
    auto* progress = window->findChild<RenderingToast*>();
    ASSERT_NE(progress, nullptr);
    for (const auto& c : cases) {
        model->status().setPhase(c.phase);
        EXPECT_EQ(enabled(), c.flags) << c.name;
        EXPECT_EQ(progress->isVisible(), c.percent != nullptr) << c.name;
        if (c.percent) {
            EXPECT_EQ(progress->percentShown().toStdString(), c.percent) << c.name;
        }
    }
}

// The rename sheet shows while the model renames; Save renames before the renaming ends, Cancel
// only ends it.
TEST_F(MainWindowTest, RenameSheetSavesOrCancels) {
    const fs::path bundle = addBundle("A.mirvo", "Demo");
    open();
    struct Case {
        const char* button;
        std::optional<std::string> title;
    };
    for (const Case& c : {Case{"Cancel", "Demo"}, Case{"Save", "Launch demo"}}) {
        action("renameRecording")->trigger();
        ASSERT_TRUE(model->recordings().renaming()) << c.button;
        QPointer<RenameDialog> sheet = qobject_cast<RenameDialog*>(this->sheet("renaming"));
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->isVisible()) << c.button;
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        auto* field = sheet->findChild<QLineEdit*>();
        EXPECT_EQ(field->text(), "Demo") << c.button;
        field->setText(QStringLiteral("Launch demo"));
        QAbstractButton* pressed = nullptr;
        for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>())
            if (button->accessibleName() == QLatin1String(c.button)) pressed = button;
        ASSERT_NE(pressed, nullptr) << c.button;
        pressed->click();
        EXPECT_FALSE(model->recordings().renaming()) << c.button;
        EXPECT_TRUE(!sheet || !sheet->isVisible()) << c.button;
        EXPECT_EQ(title(bundle), c.title) << c.button;
    }
}

// A toast shows for 2.2 s on the model's clock from when it first showed: a new text while it
// shows replaces the words but not the time; then the window sets it back to none.
TEST_F(MainWindowTest, ToastClearsAfterItsTimeWithoutRestarting) {
    open();
    auto* toast = window->findChild<ToastView*>();
    ASSERT_NE(toast, nullptr);
    EXPECT_FALSE(toast->isVisible());
    model->status().setToast(QStringLiteral("Video exported"));
    EXPECT_TRUE(toast->isVisible());
    clock.advance(1.2);
    model->status().setToast(QStringLiteral("GIF exported"));
    EXPECT_EQ(toast->text(), "GIF exported");
    clock.advance(0.99);
    EXPECT_EQ(model->status().toast(), QStringLiteral("GIF exported"));
    clock.advance(0.02);
    EXPECT_FALSE(model->status().toast());
    EXPECT_FALSE(toast->isVisible());

    // A toast after that gets its own full time.
    model->status().setToast(QStringLiteral("Export cancelled"));
    clock.advance(2.1);
    EXPECT_TRUE(toast->isVisible());
    clock.advance(0.2);
    EXPECT_FALSE(model->status().toast());
}

// A toast about an export names the file and offers Show in Folder, which hands that file to
// the desktop; it stays long enough to be clicked. Other toasts have no button and let clicks
// through.
TEST_F(MainWindowTest, AnExportToastNamesItsFileAndShowsItInItsFolder) {
    std::vector<std::string> handed;
    open(std::make_unique<RecordingShare>(handed, false));
    auto* toast = window->findChild<ToastView*>();
    ASSERT_NE(toast, nullptr);
    auto* button = toast->findChild<QAbstractButton*>(QStringLiteral("toastShowInFolder"));
    ASSERT_NE(button, nullptr);
    const fs::path file = sessions / "Demo take.gif";
    model->status().setToast(QStringLiteral("GIF exported"), file);
    EXPECT_EQ(toast->text(), QStringLiteral("GIF exported · Demo take.gif"));
    ASSERT_TRUE(button->isVisible());
    EXPECT_FALSE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(toast->rect().contains(button->geometry()));
    clock.advance(ToastView::kLifetime + 1);
    ASSERT_TRUE(model->status().toast());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(handed, std::vector<std::string>{"show " + file.string()});
    clock.advance(ToastView::kFileLifetime - ToastView::kLifetime);
    EXPECT_FALSE(model->status().toast());
    EXPECT_FALSE(toast->isVisible());

    model->status().setToast(QStringLiteral("Export cancelled"));
    EXPECT_EQ(toast->text(), QStringLiteral("Export cancelled"));
    EXPECT_FALSE(button->isVisible());
    EXPECT_TRUE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// Help: a check on request says its outcome in the toast (a build without a web host fails at
// once), and About Mirvo shows the one About window.
TEST_F(MainWindowTest, HelpMenuChecksForUpdatesAndShowsAbout) {
    open();
    QAction* check = action("checkForUpdates");
    QAction* about = action("about");
    ASSERT_TRUE(check && about);
    EXPECT_EQ(check->text(), QStringLiteral("Check for Updates…"));
    EXPECT_EQ(about->text(), QStringLiteral("About Mirvo"));

    check->trigger();
    EXPECT_EQ(model->status().toast(), QStringLiteral("Update check failed — try again later"));

    about->trigger();
    about->trigger();
    const auto abouts = window->findChildren<AboutWindow*>();
    ASSERT_EQ(abouts.size(), 1);
    EXPECT_TRUE(abouts.front()->isVisible());
    EXPECT_TRUE(abouts.front()->isWindow());
}

// Where a sheet opens, for a window anywhere on a screen that may lie left of or below another
// (X11 keeps every screen at or right of and below 0,0): centred on the window, then inside the
// screen with its title bar on it.
TEST(SheetPosition, CentredOnTheWindowAndWhollyOnItsScreen) {
    const QMargins frame(2, 28, 2, 2);
    const QSize sheet(520, 426);
    const struct {
        const char* what;
        QRect screen, owner;
        QPoint expected;
    } cases[] = {
        {"window in the middle", {0, 0, 1920, 1080}, {370, 153, 1180, 788}, {698, 319}},
        {"window at the top left", {0, 0, 1920, 1080}, {0, 0, 400, 300}, {0, 0}},
        {"window past the bottom right", {0, 0, 1920, 1080}, {1700, 900, 800, 600}, {1396, 624}},
        {"right screen of two, left one first",
         {1280, 0, 1920, 1080},
         {1280, 0, 300, 200},
         {1280, 0}},
        {"lower screen of two, upper one first",
         {0, 1024, 1920, 1080},
         {100, 1024, 500, 300},
         {88, 1024}},
        {"sheet taller than the screen", {0, 0, 800, 400}, {0, 0, 800, 400}, {138, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint at = sheetPosition(sheet, c.owner, frame, c.screen);
        EXPECT_EQ(at, c.expected);
        const QRect outer(at, sheet.grownBy(frame));
        // The title bar always lies on the screen; the rest too when it fits.
        EXPECT_TRUE(c.screen.contains(outer.topLeft()));
        if (outer.height() <= c.screen.height()) EXPECT_TRUE(c.screen.contains(outer));
    }
}

// Sheets are dialogs of the window: no minimise or maximise, centred on it and inside the screen,
// at the same size each time the same sheet opens; Escape closes them and the owned windows.
TEST_F(MainWindowTest, SheetsOpenCentredInsideTheScreenAndEscapeClosesThem) {
    addBundle("Demo.mirvo", "Demo");
    open();
    window->resize(900, 560);
    window->move(20, 10);
    const QRect screen = window->screen()->availableGeometry();
    const struct {
        const char* flag;
        std::function<void()> show;
    } sheets[] = {
        {"showExport", [&] { model->exportJobs().setShowExport(true); }},
        {"showLibrary", [&] { model->mainWindowState().setShowLibrary(true); }},
        {"renaming", [&] { model->recordings().setRenaming(model->recordings().items().front()); }},
    };
    for (const auto& c : sheets) {
        SCOPED_TRACE(c.flag);
        std::optional<QRect> first;
        for (int opening = 0; opening < 2; ++opening) {
            c.show();
            QCoreApplication::processEvents();
            QPointer<QDialog> dialog = sheet(c.flag);
            ASSERT_TRUE(dialog);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            const Qt::WindowFlags flags = dialog->windowFlags();
            EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
            EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
            EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
            const QRect at = dialog->frameGeometry();
            EXPECT_TRUE(screen.contains(at))
                << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
            EXPECT_LE(std::abs(at.center().x() - window->frameGeometry().center().x()), 1);
            if (first)
                EXPECT_EQ(at.size(), first->size());
            else
                first = at;
            QTest::keyClick(dialog, Qt::Key_Escape);
            QCoreApplication::processEvents();
            EXPECT_FALSE(dialog && dialog->isVisible());
            EXPECT_FALSE(sheet(c.flag));
        }
    }

    action("about")->trigger();
    action("preferences")->trigger();
    for (QWidget* owned : std::initializer_list<QWidget*>{window->findChild<AboutWindow*>(),
                                                          window->findChild<SettingsWindow*>()}) {
        ASSERT_TRUE(owned);
        owned->activateWindow();
        ASSERT_TRUE(owned->isVisible());
        QTest::keyClick(owned, Qt::Key_Escape);
        EXPECT_FALSE(owned->isVisible()) << owned->objectName().toStdString();
    }
}

// A transcript line being typed in when the window closes keeps what was typed: it is stored as
// when the line is left.
TEST_F(MainWindowTest, ClosingTheWindowStoresTheTranscriptLineBeingTyped) {
    const fs::path bundle = addBundle("A.mirvo", "Demo");
    open();
    model->selectSession(bundle);
    model->analyses().updateTranscript(
        {{0.4, 2.0, "Open the settings"}, {2.5, 4.0, "and pick a theme"}});
    model->mainWindowState().setInspectorTab(SettingsTab::sound);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const auto fields = [&] {
        return window->findChildren<QPlainTextEdit*>(QStringLiteral("transcriptText"));
    };
    QTRY_COMPARE(fields().size(), 2);
    QPlainTextEdit* line = fields().back();
    line->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(line->hasFocus());
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("and choose a theme"));
    ASSERT_EQ(model->analyses().currentTranscript()[1].text, "and pick a theme")
        << "nothing stored yet";

    window->close();
    EXPECT_EQ(model->analyses().currentTranscript()[1].text, "and choose a theme");
}

// Share… in the File menu opens the share menu for the selected recording's export, centred under
// the top of the window's content; Email… is there only with a mail client, and each entry hands
// the export to the desktop.
TEST_F(MainWindowTest, ShareOpensTheMenuOfTheDesktopsActionsUnderTheContentsTop) {
    addBundle("A.mirvo", "Demo");
    const fs::path exported = sessions / "A.mp4";
    std::ofstream(exported) << "mp4";
    const QStringList withoutMail = {QStringLiteral("Copy"), QStringLiteral("Show in Folder"),
                                     QStringLiteral("Open With Default Application")};
    for (const bool mail : {true, false}) {
        SCOPED_TRACE(mail ? "with a mail client" : "without a mail client");
        window.reset();
        model.reset();
        std::vector<std::string> handed;
        open(std::make_unique<RecordingShare>(handed, mail));
        ASSERT_TRUE(action("share")->isEnabled());
        action("share")->trigger();
        auto* menu = window->findChild<ShareMenu*>();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        QStringList texts;
        for (const QAction* entry : menu->actions()) texts << entry->text();
        EXPECT_EQ(texts, mail ? withoutMail + QStringList{QStringLiteral("Email…")} : withoutMail);

        const QWidget* content = window->centralWidget();
        const QRect area(content->mapToGlobal(QPoint(0, 0)), content->size());
        EXPECT_LE(std::abs(menu->geometry().center().x() - area.center().x()), 1);
        EXPECT_EQ(menu->y(), area.top() + ShareMenu::kAnchorDrop);

        menu->actions().front()->trigger();
        EXPECT_EQ(handed, std::vector<std::string>{"copy " + exported.string()});
        EXPECT_EQ(model->status().toast(), QStringLiteral("Video copied to clipboard"));
        menu->close();
    }
}

}  // namespace
}  // namespace mirvo::app
