#include "app/ui/LibraryWindow.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
#include "app/preview/LivePreviewEngine.h"
#include "app/ui/AboutWindow.h"
#include "app/ui/LivePreviewPane.h"
#include "app/ui/MusicSection.h"
#include "app/ui/RenameDialog.h"
#include "app/ui/ShareMenu.h"
#include "core/FileIO.h"
#include "core/Json.h"
#include "core/SessionBundle.h"
#include "core/tests/TempDir.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

struct GrantingProbe final : platform::PermissionProbe {
    bool waylandSession() override { return false; }
    bool screenCapture() override { return true; }
    bool inputListening() override { return true; }
    bool accessibility() override { return true; }
    bool microphone() override { return true; }
    bool camera() override { return true; }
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
class LibraryWindowTest : public ::testing::Test {
  protected:
    LibraryWindowTest() {
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldDataHome = old;
        ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
        fs::create_directories(sessions);
    }
    ~LibraryWindowTest() override {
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
                             std::make_unique<GrantingProbe>()};
        services.share = std::move(share);
        LivePreviewEngine* previewEngine = nullptr;
        if (withPreview) {
            auto engine = std::make_unique<LivePreviewEngine>(clock);
            previewEngine = engine.get();
            services.preview = std::move(engine);
        }
        model = std::make_unique<AppModel>(std::move(services), sessions);
        window = std::make_unique<LibraryWindow>(*model, LibraryWindow::WindowList{}, previewEngine);
        window->show();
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
    std::unique_ptr<LibraryWindow> window;
};

// The Edit menu names the steps the undo manager would take, and is off when there is none.
TEST_F(LibraryWindowTest, UndoMenuFollowsTheUndoManager) {
    open();
    QAction* undo = action("undo");
    QAction* redo = action("redo");
    ASSERT_TRUE(undo && redo);
    EXPECT_EQ(undo->text(), "Undo");
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    int value = 1;
    UndoManager& manager = model->undoManager();
    // Assigns and registers the assignment back, as the model's setters do.
    std::function<void(int)> set = [&](int to) {
        const int old = value;
        value = to;
        manager.registerUndo([&set, old] { set(old); });
    };
    set(2);
    manager.setActionName(QStringLiteral("Trim Start"));
    clock.runPending();
    EXPECT_EQ(undo->text(), "Undo Trim Start");
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    undo->trigger();
    EXPECT_EQ(value, 1);
    EXPECT_EQ(undo->text(), "Undo");
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(redo->text(), "Redo Trim Start");
    EXPECT_TRUE(redo->isEnabled());

    redo->trigger();
    EXPECT_EQ(value, 2);
    EXPECT_EQ(undo->text(), "Undo Trim Start");
    EXPECT_FALSE(redo->isEnabled());
}

// The File menu acts on the selected recording, and is off without one; an empty library says
// where recordings are looked for.
TEST_F(LibraryWindowTest, FileMenuActsOnTheSelectedRecording) {
    open();
    EXPECT_FALSE(action("rename")->isEnabled());
    EXPECT_FALSE(action("moveToTrash")->isEnabled());
    auto* empty = window->findChild<QLabel*>(QStringLiteral("emptyLibrary"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_TRUE(empty->text().contains(QString::fromStdString(sessions.string())));

    const fs::path bundle = addBundle("A.mirvo", "Demo");
    model->refreshLibrary();
    ASSERT_EQ(model->selectedSession(), bundle);
    EXPECT_FALSE(empty->isVisible());
    EXPECT_TRUE(action("rename")->isEnabled());
    alerts->answer = 1;
    action("moveToTrash")->trigger();
    ASSERT_EQ(alerts->asked.size(), 1u);
    EXPECT_EQ(alerts->asked[0].message, "Move “Demo” to the Trash?");
    EXPECT_TRUE(fs::exists(bundle));
}

// The preview and under it the music controls sit beside the list while a recording is selected,
// the preview at the edit's shape; a window given no engine has neither.
TEST_F(LibraryWindowTest, PreviewShowsTheSelectedRecording) {
    open(nullptr, true);
    auto* pane = window->findChild<LivePreviewPane*>();
    ASSERT_NE(pane, nullptr);
    auto* music = window->findChild<MusicSection*>();
    ASSERT_NE(music, nullptr);
    EXPECT_FALSE(pane->isVisible());
    EXPECT_FALSE(music->isVisible());
    EXPECT_NEAR(pane->aspect(), 16.0 / 9.0, 1e-9);

    addBundle("A.mirvo", "Demo");
    model->refreshLibrary();
    ASSERT_TRUE(model->selectedSession().has_value());
    EXPECT_TRUE(pane->isVisible());
    EXPECT_TRUE(music->isVisible());
    EXPECT_GE(music->mapTo(window.get(), QPoint()).y(),
              pane->mapTo(window.get(), QPoint(0, pane->height())).y());
    model->selectSession(std::nullopt);
    EXPECT_FALSE(pane->isVisible());
    EXPECT_FALSE(music->isVisible());

    window.reset();
    model.reset();
    open();
    EXPECT_EQ(window->findChild<LivePreviewPane*>(), nullptr);
    EXPECT_EQ(window->findChild<MusicSection*>(), nullptr);
}

// What the File menu offers follows what the application is doing: a take is started only when
// idle and stopped only while recording, an export needs a selected recording and an idle
// application, and only a running render can be cancelled; the status bar says what runs.
TEST_F(LibraryWindowTest, RecordAndExportCommandsFollowThePhase) {
    using Kind = AppModel::Phase::Kind;
    open();
    const char* names[] = {"recordDisplay", "recordWindow", "recordArea", "stopRecording",
                           "exportVideo",   "exportGif",    "cancelExport"};
    const auto enabled = [&] {
        std::string flags;
        for (const char* name : names) flags += action(name)->isEnabled() ? '1' : '0';
        return flags;
    };
    EXPECT_EQ(enabled(), "1110000") << "idle, nothing selected";
    addBundle("A.mirvo", "Demo");
    model->refreshLibrary();
    const struct {
        AppModel::Phase phase;
        const char* flags;
        const char* status;
    } cases[] = {
        {AppModel::Phase{}, "1110110", ""},
        {AppModel::Phase{Kind::countingDown}, "0000000", "Recording starts in a moment…"},
        {AppModel::Phase{Kind::recording}, "0001000", "Recording…"},
        {AppModel::Phase::rendering(0.42), "0000001", "Exporting… 42%"},
        {AppModel::Phase{Kind::exportingGIF}, "0000000", "Making the GIF…"},
    };
    auto* status = window->findChild<QLabel*>(QStringLiteral("status"));
    ASSERT_NE(status, nullptr);
    for (const auto& c : cases) {
        model->setPhase(c.phase);
        EXPECT_EQ(enabled(), c.flags) << c.status;
        EXPECT_EQ(status->text().toStdString(), c.status);
    }
}

// The rename sheet shows while the model renames; Save renames before the renaming ends, Cancel
// only ends it.
TEST_F(LibraryWindowTest, RenameSheetSavesOrCancels) {
    const fs::path bundle = addBundle("A.mirvo", "Demo");
    open();
    struct Case {
        const char* button;
        std::optional<std::string> title;
    };
    for (const Case& c : {Case{"Cancel", "Demo"}, Case{"Save", "Launch demo"}}) {
        action("rename")->trigger();
        ASSERT_TRUE(model->renaming()) << c.button;
        auto* sheet = window->findChild<RenameDialog*>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->isVisible()) << c.button;
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        auto* field = sheet->findChild<QLineEdit*>();
        EXPECT_EQ(field->text(), "Demo") << c.button;
        field->setText(QStringLiteral("Launch demo"));
        QPushButton* pressed = nullptr;
        for (QPushButton* button : sheet->findChildren<QPushButton*>())
            if (button->accessibleName() == QLatin1String(c.button)) pressed = button;
        ASSERT_NE(pressed, nullptr) << c.button;
        pressed->click();
        EXPECT_FALSE(model->renaming()) << c.button;
        EXPECT_FALSE(sheet->isVisible()) << c.button;
        EXPECT_EQ(title(bundle), c.title) << c.button;
    }
}

// A toast shows its full 2.2 s, also when it replaces one still showing, then the window sets
// it back to none. Real time: the window's own timer is the thing tested.
TEST_F(LibraryWindowTest, ToastClearsAfterItsTime) {
    open();
    auto* toast = window->findChild<QLabel*>(QStringLiteral("toast"));
    ASSERT_NE(toast, nullptr);
    model->setToast(QStringLiteral("Video exported"));
    EXPECT_TRUE(toast->isVisible());
    QTest::qWait(1'200);
    model->setToast(QStringLiteral("GIF exported"));
    QElapsedTimer shown;
    shown.start();
    QTest::qWait(1'400);  // past the first toast's end
    EXPECT_EQ(model->toast(), QStringLiteral("GIF exported"));
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->text(), "GIF exported");
    QTRY_VERIFY_WITH_TIMEOUT(!model->toast(), 3'000);
    EXPECT_GE(shown.elapsed(), LibraryWindow::kToastMs);
    EXPECT_FALSE(toast->isVisible());
}

// Help: a check on request says its outcome in the toast (a build without a web host fails at
// once), and About Mirvo shows the one About window.
TEST_F(LibraryWindowTest, HelpMenuChecksForUpdatesAndShowsAbout) {
    open();
    QAction* check = action("checkForUpdates");
    QAction* about = action("about");
    ASSERT_TRUE(check && about);
    EXPECT_EQ(check->text(), QStringLiteral("Check for Updates…"));
    EXPECT_EQ(about->text(), QStringLiteral("About Mirvo"));

    check->trigger();
    EXPECT_EQ(model->toast(), QStringLiteral("Update check failed — try again later"));

    about->trigger();
    about->trigger();
    const auto abouts = window->findChildren<AboutWindow*>();
    ASSERT_EQ(abouts.size(), 1);
    EXPECT_TRUE(abouts.front()->isVisible());
    EXPECT_TRUE(abouts.front()->isWindow());
}

// Share… in the File menu opens the share menu for the selected recording's export, centred under
// the top of the window's content; Email… is there only with a mail client, and each entry hands
// the export to the desktop.
TEST_F(LibraryWindowTest, ShareOpensTheMenuOfTheDesktopsActionsUnderTheContentsTop) {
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
        EXPECT_EQ(model->toast(), QStringLiteral("Video copied to clipboard"));
        menu->close();
    }
}

}  // namespace
}  // namespace mirvo::app
