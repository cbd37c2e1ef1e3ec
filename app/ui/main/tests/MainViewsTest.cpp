// The main window's pieces on a model with a fake clock and a permission probe the test sets:
// the preview's height rule, the top bar's states, the sheets the model's flags open, the detail
// column's choice and the empty state.
#include <gtest/gtest.h>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/model/AppModel.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/ProbedModel.h"
#include "app/model/tests/TestBundles.h"
#include "app/preview/LivePreviewEngine.h"
#include "app/ui/kit/GlowButton.h"
#include "app/ui/main/AccessibilityNotice.h"
#include "app/ui/main/DetailView.h"
#include "app/ui/main/EmptyStateView.h"
#include "app/ui/main/MainView.h"
#include "app/ui/main/PermissionsView.h"
#include "app/ui/main/SessionLayout.h"
#include "app/ui/main/SheetPresenter.h"
#include "app/ui/main/TopBar.h"
#include "app/ui/sheets/LibrarySheet.h"
#include "core/tests/ScopedEnv.h"
#include "core/tests/TempDir.h"
#include "platform/FakePermissionProbe.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using Kind = AppModel::Phase::Kind;

TEST(SessionLayout, PreviewHeightKeepsRoomForTheTimelineWithinItsBounds) {
    using Aspect = AppSettings::Aspect;
    const struct {
        double offered;
        double timeline;
        Aspect aspect;
        double expected;
    } cases[] = {
        {600, 226, Aspect::wide, 322},      {400, 226, Aspect::wide, 240},
        {1200, 226, Aspect::wide, 520},     {1200, 226, Aspect::square, 520},
        {1200, 226, Aspect::vertical, 600}, {600, 256, Aspect::wide, 292},
        {0, 226, Aspect::vertical, 240},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionLayout::previewHeight(c.offered, c.timeline, c.aspect), c.expected)
            << c.offered << " offered, " << c.timeline << " for the timeline";
}

TEST(SessionLayout, TimelineGrowsOnlyForATranscriptWithWords) {
    const auto segments = [](std::initializer_list<const char*> texts) {
        std::vector<TranscriptSegment> list;
        for (const char* text : texts) list.push_back({0, 1, text});
        return list;
    };
    EXPECT_EQ(SessionLayout::timelineHeight({}), 226);
    EXPECT_EQ(SessionLayout::timelineHeight(segments({"", "  \t ", " "})), 226);
    EXPECT_EQ(SessionLayout::timelineHeight(segments({" ", "hello", ""})), 256);
    // Only blanks and tabs are trimmed: a line break is text.
    EXPECT_EQ(SessionLayout::timelineHeight(segments({"\n"})), 256);
}

class MainViewTest : public ::testing::Test {
  protected:
    MainViewTest() {
        fs::create_directories(sessions);
        model = testing::probedModel(clock, writer, dir.path(), sessions, probe);
        // The tour of a first start would cover what the tests click.
        model->mainWindowState().setShowWelcome(false);
        view = std::make_unique<MainView>(*model, clock, nullptr);
        view->resize(1180, 760);
        view->show();
    }
    ~MainViewTest() override {
        view.reset();
        model.reset();
        workPool()->waitForDone();
    }

    fs::path addRecording(const char* name) {
        const fs::path bundle = testing::makeBundle(sessions, name, testing::meta("Demo"));
        testing::rescanLibrary(*model);
        return bundle;
    }
    // Sets the grants and lets the poll see them.
    void grant(bool screen, bool input, bool accessibility) {
        probe->screen = screen;
        probe->input = input;
        probe->accessible = accessibility;
        testing::pollPermissions(*model);
    }
    template <class T>
    T* child(const char* name) const {
        return view->findChild<T*>(QString::fromLatin1(name));
    }
    QDialog* sheet(const char* flag) const {
        return view->sheets()->sheet(QString::fromLatin1(flag));
    }

    mirvo::testing::TempDir dir;
    const mirvo::testing::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    fs::path sessions = dir.path() / "sessions";
    testing::FakeClock clock;
    FileWriter writer;
    platform::FakePermissionProbe* probe = nullptr;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainView> view;
};

// What the top bar offers over phase, selection and export: Trash needs a recording that is not
// being exported, Share and Export an idle application; the dot marks an export older than the
// edit; Share's help says whether there is an export to share.
TEST_F(MainViewTest, TopBarFollowsPhaseSelectionAndExport) {
    const fs::path bundle = addRecording("A.mirvo");
    const auto trash = child<QAbstractButton>("trashButton");
    const auto share = child<GlowButton>("shareButton");
    const auto exportButton = child<GlowButton>("exportButton");
    const auto bar = view->findChild<TopBar*>();
    ASSERT_TRUE(trash && share && exportButton && bar);
    EXPECT_TRUE(child<QAbstractButton>("recordingsButton")->isEnabled());

    const struct {
        AppModel::Phase phase;
        bool selected, exported, stale;
        const char* expected;  // trash, share, export, stale mark
    } cases[] = {
        {{}, false, false, false, "0000"},
        {{}, false, true, true, "0000"},
        {{}, true, false, false, "1110"},
        {{}, true, false, true, "1110"},  // never exported: no mark
        {{}, true, true, false, "1110"},
        {{}, true, true, true, "1111"},
        {{Kind::countingDown}, true, true, false, "1000"},
        {{Kind::recording}, true, false, false, "1000"},
        {AppModel::Phase::rendering(0.5), true, true, true, "0001"},
        {{Kind::exportingGIF}, true, true, false, "0000"},
    };
    for (const auto& c : cases) {
        if (c.exported)
            std::ofstream(sessions / "A.mp4") << "mp4";
        else
            fs::remove(sessions / "A.mp4");
        testing::rescanLibrary(*model);
        model->selectSession(c.selected ? std::optional(bundle) : std::nullopt);
        model->status().setRenderStale(c.stale);
        model->status().setPhase(c.phase);
        std::string states;
        for (const bool on : {trash->isEnabled(), share->isEnabled(), exportButton->isEnabled(),
                              bar->staleMarkShown()})
            states += on ? '1' : '0';
        const std::string what = std::string(c.selected ? "selected" : "none") +
                                 (c.exported ? ", exported" : "") + (c.stale ? ", stale" : "") +
                                 ", phase " + std::to_string(int(c.phase.kind));
        EXPECT_EQ(states, c.expected) << what;
        if (c.selected) {
            EXPECT_EQ(share->toolTip(),
                      c.exported ? "Share the last export" : "Export first, then share it")
                << what;
        }
    }
    model->status().setPhase({});
}

TEST_F(MainViewTest, RecordingsHelpNamesTheCurrentCombination) {
    const auto recordings = child<QAbstractButton>("recordingsButton");
    EXPECT_EQ(recordings->toolTip(), "Recordings  Ctrl+L");
    AppSettings settings = model->settingsStore().settings();
    settings.shortcuts["recordings"] = KeyCombo("j", true, true, false, false);
    model->settingsStore().setSettings(settings);
    EXPECT_EQ(recordings->toolTip(), "Recordings  Ctrl+Shift+J");
}

// Each flag opens its own window-modal sheet and the sheet's closing writes the flag back; the
// model clearing a flag closes its sheet.
TEST_F(MainViewTest, FlagsOpenSheetsThatWriteTheirClosingBack) {
    addRecording("A.mirvo");
    struct Flag {
        const char* name;
        std::function<void(bool)> set;
        std::function<bool()> get;
    };
    AppModel& m = *model;
    const Flag flags[] = {
        {"showLibrary", [&](bool on) { m.mainWindowState().setShowLibrary(on); },
         [&] { return m.mainWindowState().showLibrary(); }},
        {"showWelcome", [&](bool on) { m.mainWindowState().setShowWelcome(on); },
         [&] { return m.mainWindowState().showWelcome(); }},
        {"showExport", [&](bool on) { m.exportJobs().setShowExport(on); },
         [&] { return m.exportJobs().showExport(); }},
        {"pendingWindowPicker", [&](bool on) { m.mainWindowState().setPendingWindowPicker(on); },
         [&] { return m.mainWindowState().pendingWindowPicker(); }},
        {"pendingShotWindowPicker",
         [&](bool on) { m.mainWindowState().setPendingShotWindowPicker(on); },
         [&] { return m.mainWindowState().pendingShotWindowPicker(); }},
        {"renaming",
         [&](bool on) {
             m.recordings().setRenaming(on ? m.recordings().selectedItem() : std::nullopt);
         },
         [&] { return m.recordings().renaming().has_value(); }},
    };
    for (const Flag& flag : flags) {
        SCOPED_TRACE(flag.name);
        flag.set(false);
        ASSERT_EQ(sheet(flag.name), nullptr);
        flag.set(true);
        QDialog* open = sheet(flag.name);
        ASSERT_NE(open, nullptr);
        EXPECT_TRUE(open->isVisible());
        EXPECT_EQ(open->windowModality(), Qt::WindowModal);
        QTest::keyClick(open, Qt::Key_Escape);
        EXPECT_FALSE(flag.get()) << "Escape writes false back";
        EXPECT_EQ(sheet(flag.name), nullptr);

        flag.set(true);
        ASSERT_NE(sheet(flag.name), nullptr);
        flag.set(false);
        EXPECT_EQ(sheet(flag.name), nullptr) << "the model closed it";
    }
}

// The welcome sheet never covers the permission screen: it waits until the grants recording
// needs are there, then comes up by itself; accessibility is not one of them.
TEST_F(MainViewTest, WelcomeWaitsForTheGrantsRecordingNeeds) {
    grant(false, true, true);
    model->mainWindowState().setShowWelcome(true);
    EXPECT_EQ(sheet("showWelcome"), nullptr);
    grant(true, false, true);
    EXPECT_EQ(sheet("showWelcome"), nullptr);
    grant(true, true, false);
    ASSERT_NE(sheet("showWelcome"), nullptr);
    EXPECT_TRUE(sheet("showWelcome")->isVisible());
    // Losing a grant hides it without finishing the tour.
    grant(true, false, true);
    EXPECT_EQ(sheet("showWelcome"), nullptr);
    EXPECT_TRUE(model->mainWindowState().showWelcome());
}

// Closing the tour is skipping it: the next start does not show it again; the model closing it
// (a grant lost) remembers nothing.
TEST_F(MainViewTest, ClosingTheWelcomeRemembersItForTheNextStart) {
    const QString ini = QString::fromStdString((dir.path() / "Mirvo.conf").string());
    grant(true, true, true);
    model->mainWindowState().setShowWelcome(true);
    grant(true, false, true);
    EXPECT_FALSE(UserDefaults(ini).boolValue("welcomeShown").value_or(false));
    grant(true, true, true);
    ASSERT_NE(sheet("showWelcome"), nullptr);
    QTest::keyClick(sheet("showWelcome"), Qt::Key_Escape);
    EXPECT_FALSE(model->mainWindowState().showWelcome());
    EXPECT_EQ(UserDefaults(ini).boolValue("welcomeShown"), true);
}

// The bar's sidebar control hides and shows the inspector column, saves the choice for the next
// start and names what it will do.
TEST_F(MainViewTest, SidebarControlTogglesTheInspectorAndRemembersIt) {
    const QString ini = QString::fromStdString((dir.path() / "Mirvo.conf").string());
    auto* toggle = child<QAbstractButton>("sidebarButton");
    auto* inspector = child<QWidget>("inspectorToolbar")->parentWidget();
    ASSERT_TRUE(model->mainWindowState().showInspector());
    EXPECT_TRUE(inspector->isVisible());
    EXPECT_EQ(toggle->accessibleName(), "Hide Settings Sidebar");
    toggle->click();
    EXPECT_FALSE(inspector->isVisible());
    EXPECT_EQ(UserDefaults(ini).boolValue("showInspector"), false);
    EXPECT_EQ(toggle->accessibleName(), "Show Settings Sidebar");
    EXPECT_TRUE(toggle->isVisible()) << "the control stays to bring the sidebar back";
    toggle->click();
    EXPECT_TRUE(inspector->isVisible());
    EXPECT_EQ(UserDefaults(ini).boolValue("showInspector"), true);
}

// The library sheet lists the recordings; choosing one selects it and closes the sheet.
TEST_F(MainViewTest, ChoosingInTheLibrarySelectsAndCloses) {
    const fs::path older = addRecording("A.mirvo");
    testing::waitUntilBornAfter(older);
    addRecording("B.mirvo");
    model->selectSession(std::nullopt);
    child<QAbstractButton>("recordingsButton")->click();
    ASSERT_TRUE(model->mainWindowState().showLibrary());
    auto* library = qobject_cast<LibrarySheet*>(sheet("showLibrary"));
    ASSERT_NE(library, nullptr);
    QListView* list = library->list();
    ASSERT_EQ(list->model()->rowCount(), 2);
    const QModelIndex row = list->model()->index(1, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    EXPECT_EQ(model->recordings().selected(), older);
    EXPECT_FALSE(model->mainWindowState().showLibrary());
}

// The column shows the permission screen while a grant recording needs is missing, with a button
// only on the missing rows; then the empty state, which says the model's error too.
TEST_F(MainViewTest, DetailShowsPermissionsThenTheEmptyStateWithItsError) {
    grant(true, false, false);
    DetailView* detail = view->detail();
    ASSERT_NE(qobject_cast<PermissionsView*>(detail->current()), nullptr);
    EXPECT_FALSE(child<QPushButton>("screenButton")->isVisible());
    EXPECT_TRUE(child<QPushButton>("inputButton")->isVisible());
    EXPECT_TRUE(child<QPushButton>("accessibilityButton")->isVisible());
    EXPECT_EQ(child<QPushButton>("accessibilityButton")->text(), "Enable…");

    grant(true, true, true);
    auto* empty = qobject_cast<EmptyStateView*>(detail->current());
    ASSERT_NE(empty, nullptr);
    auto* error = empty->findChild<QLabel*>(QStringLiteral("errorMessage"));
    EXPECT_FALSE(error->isVisible());
    model->status().setErrorMessage(QStringLiteral("Screenshot failed: no display"));
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), "Screenshot failed: no display");
    // What a screen reader reads: the note's kind, then the message; nothing once it is gone.
    EXPECT_EQ(error->accessibleName(), "Error");
    EXPECT_EQ(error->accessibleDescription(), "Screenshot failed: no display");
    model->status().setErrorMessage(std::nullopt);
    EXPECT_FALSE(error->isVisible());
    EXPECT_EQ(error->accessibleDescription(), "");
}

// A message of a few lines shows whole, centred and no wider than a line is easy to read, in a
// narrow column and in a wide one.
TEST_F(MainViewTest, TheEmptyStatesErrorShowsWholeAndCentred) {
    grant(true, true, true);
    model->status().setErrorMessage(QStringLiteral(
        "Another app already uses Ctrl+N, so that shortcut won't reach Mirvo. The File menu still "
        "works. This desktop has no system tray, so Mirvo shows no icon there: stop a recording "
        "with the Stop button that stays on the screen."));
    for (const int width : {420, 1100}) {
        SCOPED_TRACE(width);
        EmptyStateView empty(model->status(), model->settingsStore(), model->mainWindowState());
        empty.resize(width, 700);
        empty.show();
        QCoreApplication::processEvents();
        auto* error = empty.findChild<QLabel*>(QStringLiteral("errorMessage"));
        ASSERT_NE(error, nullptr);
        EXPECT_LE(error->width(), 560);
        EXPECT_GE(error->width(), std::min(560, empty.width() - 40));
        EXPECT_GE(error->height(), error->heightForWidth(error->width()));
        EXPECT_NEAR(error->x(), empty.width() - error->x() - error->width(), 1);
    }
}

// Without accessibility the open recording stays in view under a notice that says what is lost and
// how to turn it on; the permission screen is only for what a take cannot do without. The notice
// goes as soon as the poll sees accessibility on.
TEST_F(MainViewTest, AccessibilityMissingShowsTheRecordingWithANotice) {
    LivePreviewEngine engine(clock);
    DetailView detail(*model, &engine);
    detail.resize(900, 700);
    detail.show();
    addRecording("A.mirvo");
    ASSERT_TRUE(model->recordings().selectedItem());
    auto* notice = detail.findChild<AccessibilityNotice*>();
    ASSERT_NE(notice, nullptr);
    const struct {
        bool screen, input, accessibility;
        const char* shown;  // "permissions" or "recording"
        bool notice;
    } cases[] = {
        {true, true, false, "recording", true},     {true, true, true, "recording", false},
        {false, true, false, "permissions", false}, {true, false, false, "permissions", false},
        {true, true, false, "recording", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screen << c.input << c.accessibility);
        grant(c.screen, c.input, c.accessibility);
        const bool recording = std::string(c.shown) == "recording";
        EXPECT_EQ(qobject_cast<SessionLayout*>(detail.current()) != nullptr, recording);
        EXPECT_EQ(qobject_cast<PermissionsView*>(detail.current()) != nullptr, !recording);
        EXPECT_EQ(notice->isVisible(), c.notice);
    }
    auto* enable = notice->findChild<QAbstractButton*>(QStringLiteral("accessibilityNoticeButton"));
    ASSERT_NE(enable, nullptr);
    EXPECT_TRUE(enable->isVisible());
}

// The chips show the current combinations of the three recording commands as this desktop
// writes them, and follow a changed one at once.
TEST_F(MainViewTest, EmptyStateChipsFollowTheStoredShortcuts) {
    auto* empty = view->findChild<EmptyStateView*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->chipCombos(), QStringList({"Ctrl+N", "Ctrl+Shift+N", "Ctrl+Alt+N"}));
    AppSettings settings = model->settingsStore().settings();
    settings.shortcuts["recordArea"] = KeyCombo("a", true, false, false, true);
    model->settingsStore().setSettings(settings);
    EXPECT_EQ(empty->chipCombos().last(),
              QString::fromStdString(KeyCombo("a", true, false, false, true).display()));
    EXPECT_NE(empty->chipCombos().last(), "Ctrl+Alt+N");
    child<QPushButton>("tourButton")->click();
    EXPECT_TRUE(model->mainWindowState().showWelcome());
}

}  // namespace
}  // namespace mirvo::app
