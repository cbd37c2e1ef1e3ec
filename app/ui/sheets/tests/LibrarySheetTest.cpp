// The library sheet and its record bar on a model whose grants the test sets, opened the way the
// main window opens it (the model's flag): what it lists for a search, the row texts, choosing and
// deselecting, the search kept across openings, and the record bar's states.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QThreadPool>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/ProbedModel.h"
#include "app/model/tests/TestBundles.h"
#include "app/ui/main/SheetPresenter.h"
#include "app/ui/sheets/LibraryListModel.h"
#include "app/ui/sheets/LibrarySheet.h"
#include "app/ui/sheets/RecordBar.h"
#include "core/tests/ScopedEnv.h"
#include "core/tests/TempDir.h"
#include "platform/FakePermissionProbe.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using Kind = AppModel::Phase::Kind;

QDateTime local(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

class LibrarySheetTest : public ::testing::Test {
  protected:
    LibrarySheetTest() {
        fs::create_directories(sessions);
        model = testing::probedModel(clock, writer, dir.path(), sessions, probe);
        model->mainWindowState().setShowWelcome(false);
        grant(true, true, true);
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        presenter = new SheetPresenter(*model, *window);
        window->show();
    }
    ~LibrarySheetTest() override {
        window.reset();
        model.reset();
        workPool()->waitForDone();
    }

    void grant(bool screen, bool input, bool accessibility) {
        probe->screen = screen;
        probe->input = input;
        probe->accessible = accessibility;
        testing::pollPermissions(*model);
    }
    LibrarySheet* open() {
        model->mainWindowState().setShowLibrary(true);
        return qobject_cast<LibrarySheet*>(presenter->sheet(QStringLiteral("showLibrary")));
    }
    LibrarySheet* shown() const {
        return qobject_cast<LibrarySheet*>(presenter->sheet(QStringLiteral("showLibrary")));
    }
    fs::path addRecording(const char* name, const char* title) {
        const fs::path bundle = testing::makeBundle(sessions, name, testing::meta(title));
        testing::rescanLibrary(*model);
        return bundle;
    }
    // Three recordings in memory, newest first: an exported one with an application, an untitled
    // one (named by its date) under half a second long, and a titled one.
    void setThreeRecordings() {
        const QDateTime march = local(2025, 3, 7, 9, 5);
        model->recordings().setItems({
            {"/s/1.mirvo", "Quarterly demo", "Quarterly demo", december, 42.6, "Firefox", true},
            {"/s/2.mirvo", dateText(march), std::nullopt, march, 0.4, std::nullopt, false},
            {"/s/3.mirvo", "Demo of the editor", "Demo of the editor", local(2025, 3, 1, 10, 0),
             120, "Kate", false},
        });
    }
    static std::vector<std::string> rowNames(const LibrarySheet& sheet) {
        std::vector<std::string> names;
        const LibraryListModel& rows = *sheet.rows();
        for (int i = 0; i < rows.rowCount(); ++i)
            names.push_back(rows.index(i).data().toString().toStdString());
        return names;
    }
    static void clickRow(LibrarySheet& sheet, int row, Qt::KeyboardModifiers keys = {}) {
        QListView* list = sheet.list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, keys,
                          list->visualRect(list->model()->index(row, 0)).center());
    }

    const QDateTime december = local(2025, 12, 14, 13, 42);
    mirvo::testing::TempDir dir;
    const mirvo::testing::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    fs::path sessions = dir.path() / "sessions";
    testing::FakeClock clock;
    FileWriter writer;
    platform::FakePermissionProbe* probe = nullptr;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> window;
    SheetPresenter* presenter = nullptr;  // the window's
};

// What the list holds for a search, or which empty state stands in for it: blanks list all, the
// date text, a title and the application are searched, and an empty library says so whatever the
// search is.
TEST_F(LibrarySheetTest, SearchListsTheMatchesOrSaysWhyThereAreNone) {
    const std::string untitled = dateText(local(2025, 3, 7, 9, 5)).toStdString();
    const QString december = QLocale::system().monthName(12, QLocale::ShortFormat);
    const struct {
        bool empty;
        QString search;
        std::vector<std::string> rows;
        const char* title;  // of the empty state
    } cases[] = {
        {false, "", {"Quarterly demo", untitled, "Demo of the editor"}, nullptr},
        {false, " \t ", {"Quarterly demo", untitled, "Demo of the editor"}, nullptr},
        {false, december, {"Quarterly demo"}, nullptr},
        {false, "DEMO", {"Quarterly demo", "Demo of the editor"}, nullptr},
        {false, "kat", {"Demo of the editor"}, nullptr},
        {false, "nowhere", {}, "Nothing matches"},
        {true, "", {}, "No recordings yet"},
        {true, "demo", {}, "No recordings yet"},
    };
    LibrarySheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search.toStdString() + (c.empty ? " in an empty library" : ""));
        if (c.empty)
            model->recordings().setItems({});
        else
            setThreeRecordings();
        sheet->searchField()->setText(c.search);
        EXPECT_EQ(model->recordings().search(), c.search);
        EXPECT_EQ(rowNames(*sheet), c.rows);
        EXPECT_EQ(sheet->showsEmptyState(), c.title != nullptr);
        if (!c.title) continue;
        EXPECT_EQ(sheet->emptyTitle(), c.title);
        EXPECT_EQ(sheet->emptyLine(),
                  c.empty ? "Record a screen, a window or an area below." : "Try another search.");
    }
}

// The detail line: the duration rounded to whole seconds, the application only when there is one,
// and the same date text the search matches.
TEST_F(LibrarySheetTest, RowsShowRoundedDurationApplicationAndDate) {
    setThreeRecordings();
    LibrarySheet* sheet = open();
    const LibraryListModel& rows = *sheet->rows();
    ASSERT_EQ(rows.rowCount(), 3);
    const auto detail = [&](int row) {
        return rows.index(row).data(LibraryListModel::DetailRole).toString();
    };
    EXPECT_EQ(detail(0), "43s · Firefox · " + dateText(december));
    EXPECT_EQ(detail(1), "0s · " + dateText(local(2025, 3, 7, 9, 5)));
    EXPECT_EQ(detail(2), "120s · Kate · " + dateText(local(2025, 3, 1, 10, 0)));
    EXPECT_TRUE(rows.index(0).data(LibraryListModel::ExportedRole).toBool());
    EXPECT_FALSE(rows.index(1).data(LibraryListModel::ExportedRole).toBool());
}

// Choosing a row selects its recording and closes the sheet; the sheet's own following of the
// model (a selection made elsewhere, a search that hides the selected row) chooses nothing.
TEST_F(LibrarySheetTest, ChoosingARowSelectsItAndCloses) {
    const fs::path older = addRecording("A.mirvo", "Older");
    testing::waitUntilBornAfter(older);
    const fs::path newer = addRecording("B.mirvo", "Newer");
    model->selectSession(newer);
    LibrarySheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    QItemSelectionModel* selection = sheet->list()->selectionModel();
    EXPECT_TRUE(selection->isRowSelected(0)) << "shows the model's selection";

    model->selectSession(older);
    EXPECT_TRUE(selection->isRowSelected(1));
    sheet->searchField()->setText(QStringLiteral("Newer"));
    EXPECT_FALSE(selection->hasSelection());
    sheet->searchField()->setText(QString());
    EXPECT_TRUE(selection->isRowSelected(1));
    EXPECT_EQ(model->recordings().selected(), older);
    ASSERT_TRUE(model->mainWindowState().showLibrary()) << "no user choice was made";

    clickRow(*sheet, 0);
    EXPECT_EQ(model->recordings().selected(), newer);
    EXPECT_FALSE(model->mainWindowState().showLibrary());
    EXPECT_EQ(shown(), nullptr);
}

// Deselecting the selected row leaves no recording selected and closes the sheet; a press beside
// the rows is no deselection.
TEST_F(LibrarySheetTest, DeselectingTheSelectedRowSelectsNothingAndCloses) {
    const fs::path bundle = addRecording("A.mirvo", "Only");
    ASSERT_EQ(model->recordings().selected(), bundle);
    LibrarySheet* sheet = open();
    QListView* list = sheet->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(list->viewport()->width() / 2, list->viewport()->height() - 10));
    EXPECT_EQ(model->recordings().selected(), bundle);
    ASSERT_TRUE(model->mainWindowState().showLibrary());

    clickRow(*sheet, 0, Qt::ControlModifier);
    EXPECT_EQ(model->recordings().selected(), std::nullopt);
    EXPECT_FALSE(model->mainWindowState().showLibrary());
}

// Only a left click chooses: a right press (which opens the row menu) or a middle press on another
// row leaves the selection and the sheet as they are.
TEST_F(LibrarySheetTest, OtherButtonsOnARowChooseNothing) {
    setThreeRecordings();
    model->recordings().setSelected(fs::path("/s/1.mirvo"));
    LibrarySheet* sheet = open();
    QListView* list = sheet->list();
    const QPoint third = list->visualRect(list->model()->index(2, 0)).center();
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseClick(list->viewport(), button, {}, third);
        EXPECT_EQ(model->recordings().selected(), fs::path("/s/1.mirvo")) << button;
        EXPECT_TRUE(model->mainWindowState().showLibrary()) << button;
    }
}

// The search text is the model's: typed text survives closing and reopening, and a change made
// elsewhere shows in the field.
TEST_F(LibrarySheetTest, SearchSurvivesClosingAndReopening) {
    setThreeRecordings();
    LibrarySheet* sheet = open();
    QTest::keyClicks(sheet->searchField(), QStringLiteral("quarterly"));
    EXPECT_EQ(model->recordings().search(), "quarterly");
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(model->mainWindowState().showLibrary());

    sheet = open();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->searchField()->text(), "quarterly");
    EXPECT_EQ(rowNames(*sheet), std::vector<std::string>{"Quarterly demo"});
    model->recordings().setSearch(QStringLiteral("kate"));
    EXPECT_EQ(sheet->searchField()->text(), "kate");
}

// Ctrl+Backspace in the search field deletes the last word there, while the window's own action
// on that key (which deletes a recording) stays quiet.
TEST_F(LibrarySheetTest, CtrlBackspaceInTheSearchDeletesAWordNotTheRecording) {
    setThreeRecordings();
    auto* remove = new QAction(QStringLiteral("Delete Recording"), window.get());
    remove->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    window->addAction(remove);
    int removed = 0;
    QObject::connect(remove, &QAction::triggered, [&] { ++removed; });
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Backspace, Qt::ControlModifier);
    ASSERT_EQ(removed, 1) << "the window's action is live";

    LibrarySheet* sheet = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    QLineEdit* search = sheet->searchField();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("quarterly demo"));
    QTest::keyClick(search, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(search->text(), "quarterly ");
    EXPECT_EQ(model->recordings().search(), "quarterly ");
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(model->recordings().items().size(), 3u);
}

// The row menu offers Rename…, Show in Folder and Move to Trash…; Rename opens the rename sheet
// for that row's recording.
TEST_F(LibrarySheetTest, RowMenuRenamesTheRowsRecording) {
    setThreeRecordings();
    LibrarySheet* sheet = open();
    const std::unique_ptr<QMenu> menu = sheet->rowMenu(2);
    std::vector<std::string> entries;
    for (const QAction* action : menu->actions())
        entries.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    EXPECT_EQ(entries,
              (std::vector<std::string>{"Rename…", "Show in Folder", "-", "Move to Trash…"}));
    EXPECT_TRUE(menu->actions().back()->isEnabled());
    menu->actions().front()->trigger();
    ASSERT_TRUE(model->recordings().renaming().has_value());
    EXPECT_EQ(model->recordings().renaming()->url, "/s/3.mirvo");
    EXPECT_NE(presenter->sheet(QStringLiteral("renaming")), nullptr);
    // An export under way keeps its recording out of the Trash.
    model->status().setPhase(AppModel::Phase::rendering(0.5));
    EXPECT_FALSE(sheet->rowMenu(2)->actions().back()->isEnabled());
}

class RecordBarTest : public LibrarySheetTest {
  protected:
    RecordBarTest() {
        bar = new RecordBar(model->status(), model->settingsStore(), model->takes(),
                            model->permissionMonitor(), model->mainWindowState(), window.get());
        bar->show();
    }
    QAbstractButton* button(const char* label) const {
        for (auto* b : bar->findChildren<QAbstractButton*>())
            if (b->text() == QLatin1String(label)) return b;
        return nullptr;
    }
    QList<QAbstractButton*> all() const { return bar->findChildren<QAbstractButton*>(); }
    RecordBar* bar = nullptr;
};

// A missing screen or input grant leaves only the hint: no button, no chip. Accessibility only
// sharpens the zooms, so its lack leaves the controls.
TEST_F(RecordBarTest, HintReplacesTheControlsWhileAGrantIsMissing) {
    const struct {
        bool screen, input, accessibility;
    } cases[] = {{false, true, true}, {true, false, true}, {true, true, false}, {true, true, true}};
    ASSERT_EQ(all().size(), 6u);
    for (const auto& c : cases) {
        grant(c.screen, c.input, c.accessibility);
        const bool ready = c.screen && c.input;
        auto* hint = bar->findChild<QWidget*>(QStringLiteral("recordHint"));
        EXPECT_EQ(hint->isVisible(), !ready);
        for (QAbstractButton* b : all())
            EXPECT_EQ(b->isVisible(), ready) << b->text().toStdString() << " with grants "
                                             << c.screen << c.input << c.accessibility;
    }
}

// The record buttons work only while idle; the chips toggle their setting in every phase, and a
// second click puts it back.
TEST_F(RecordBarTest, RecordButtonsNeedIdleChipsToggleInEveryPhase) {
    const struct {
        const char* label;
        bool AppSettings::*setting;
    } chips[] = {{"Mic", &AppSettings::recordNarration},
                 {"Camera", &AppSettings::recordWebcam},
                 {"Audio", &AppSettings::recordSystemAudio}};
    for (const AppModel::Phase phase :
         {AppModel::Phase{}, AppModel::Phase{Kind::countingDown}, AppModel::Phase{Kind::recording},
          AppModel::Phase::rendering(0.4), AppModel::Phase{Kind::exportingGIF}}) {
        SCOPED_TRACE(int(phase.kind));
        model->status().setPhase(phase);
        for (const char* label : {"Screen", "Window", "Area"})
            EXPECT_EQ(button(label)->isEnabled(), phase.kind == Kind::idle) << label;
        for (const auto& chip : chips) {
            QAbstractButton* control = button(chip.label);
            ASSERT_TRUE(control->isEnabled());
            const bool before = model->settingsStore().settings().*chip.setting;
            QTest::mouseClick(control, Qt::LeftButton);
            EXPECT_EQ(model->settingsStore().settings().*chip.setting, !before) << chip.label;
            EXPECT_EQ(control->isChecked(), !before) << chip.label;
            QTest::mouseClick(control, Qt::LeftButton);
            EXPECT_EQ(model->settingsStore().settings().*chip.setting, before) << chip.label;
            EXPECT_EQ(control->isChecked(), before) << chip.label;
        }
    }
    model->status().setPhase({});
    EXPECT_EQ(button("Mic")->toolTip(), "Record the mic with your next recording");
    EXPECT_EQ(button("Camera")->toolTip(), "Record the camera with your next recording");
}

// "Window" asks the main window for its window picker; "Screen" starts the countdown of a
// recording of the display under the pointer.
TEST_F(RecordBarTest, WindowOpensThePickerAndScreenStartsTheCountdown) {
    QTest::mouseClick(button("Window"), Qt::LeftButton);
    EXPECT_TRUE(model->mainWindowState().pendingWindowPicker());
    EXPECT_EQ(model->status().phase().kind, Kind::idle);
    QTest::mouseClick(button("Screen"), Qt::LeftButton);
    EXPECT_EQ(model->status().phase().kind, Kind::countingDown);
    model->takes().cancelCountdown();
}

}  // namespace
}  // namespace mirvo::app
