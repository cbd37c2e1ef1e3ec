// The welcome sheet on a model whose user defaults live in a temporary folder: the walk through
// its four pages by Next and Return, Skip and Start, and chips that show the shortcuts now.
#include <gtest/gtest.h>
#include <QLabel>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <filesystem>
#include <memory>

#include "app/model/AppModel.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/ProbedModel.h"
#include "app/ui/kit/GlowButton.h"
#include "app/ui/main/SheetPresenter.h"
#include "app/ui/sheets/WelcomeSheet.h"
#include "core/tests/ScopedEnv.h"
#include "core/tests/TempDir.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

class WelcomeSheetTest : public ::testing::Test {
  protected:
    WelcomeSheetTest() {
        fs::create_directories(dir.path() / "sessions");
        model = testing::probedModel(clock, writer, dir.path(), dir.path() / "sessions", probe);
        // No tour from the model's own start: the tests open theirs.
        model->mainWindowState().setShowWelcome(false);
    }
    ~WelcomeSheetTest() override {
        sheet.reset();
        model.reset();
        workPool()->waitForDone();
    }

    WelcomeSheet& open() {
        sheet = std::make_unique<WelcomeSheet>(model->settingsStore(), model->hotkeyBindings(),
                                               model->mainWindowState());
        sheet->show();
        return *sheet;
    }
    QString title() const { return sheet->currentPage()->findChild<QLabel*>("pageTitle")->text(); }
    QStringList chips() const {
        QStringList texts;
        for (const QLabel* chip : sheet->currentPage()->findChildren<QLabel*>("chip"))
            texts << chip->text();
        return texts;
    }
    GlowButton* mainButton() const { return sheet->findChild<GlowButton*>("next"); }
    std::optional<bool> stored() const {
        return UserDefaults(QString::fromStdString((dir.path() / "Mirvo.conf").string()))
            .boolValue("welcomeShown");
    }

    mirvo::testing::TempDir dir;
    const mirvo::testing::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    testing::FakeClock clock;
    FileWriter writer;
    platform::FakePermissionProbe* probe = nullptr;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<WelcomeSheet> sheet;
};

// Next and Return alike lead through the four pages; the last one's button reads Start and
// finishes the tour.
TEST_F(WelcomeSheetTest, NextAndReturnWalkTheFourPagesThenStartFinishes) {
    open();
    const struct {
        const char* title;
        QStringList chips;
    } pages[] = {
        {"Record, then let go", {"Ctrl+Alt+R", "Ctrl+Alt+5", "Tray icon"}},
        {"The edit is automatic", {"Zooms", "Sidebar tabs", "Timeline"}},
        {"Talk, and it listens", {"Narration", "Words lane", "Music"}},
        {"Export and share", {"Export", "Share", "Ctrl+Super+1"}},
    };
    for (int i = 0; i < WelcomeSheet::kPageCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sheet->page(), i);
        EXPECT_EQ(title(), pages[i].title);
        EXPECT_EQ(chips(), pages[i].chips);
        const bool last = i + 1 == WelcomeSheet::kPageCount;
        EXPECT_EQ(mainButton()->text(), last ? "Start" : "Next");
        EXPECT_FALSE(stored());
        if (last) break;
        QWidget* leaving = sheet->currentPage();
        if (i % 2 == 0)
            QTest::mouseClick(mainButton(), Qt::LeftButton);
        else
            QTest::keyClick(sheet.get(), Qt::Key_Return);
        // A picture of the old page fades out over the new one, which is already in place.
        ASSERT_NE(sheet->currentPage(), leaving);
        ASSERT_NE(sheet->fade(), nullptr);
        EXPECT_TRUE(sheet->fade()->isVisible());
        EXPECT_GT(sheet->fade()->opacity(), 0.5);
        EXPECT_TRUE(sheet->currentPage()->isVisible());
    }

    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(stored(), true);
}

TEST_F(WelcomeSheetTest, SkipOnTheSecondPageStoresTheTourAsSeen) {
    open();
    QTest::mouseClick(mainButton(), Qt::LeftButton);
    ASSERT_EQ(sheet->page(), 1);
    QTest::mouseClick(sheet->findChild<QToolButton*>("skip"), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(stored(), true);
}

// A chip shows the combination in force now: a rebinding while the sheet is open shows at once,
// also on a page reached later, and going back to the default shows the default again.
TEST_F(WelcomeSheetTest, ChipsFollowARebinding) {
    open();
    model->hotkeyBindings().setCombo(KeyCombo("k", true, true, false, false),
                                     ShortcutAction::toggleRecording);
    EXPECT_EQ(chips(), (QStringList{"Ctrl+Shift+K", "Ctrl+Alt+5", "Tray icon"}));
    // A key no keyboard table carries cannot be grabbed: the hot key keeps its default key.
    model->hotkeyBindings().setCombo(KeyCombo("home", true, true, false, false),
                                     ShortcutAction::capturePanel);
    EXPECT_EQ(chips(), (QStringList{"Ctrl+Shift+K", "Ctrl+Shift+5", "Tray icon"}));
    // A key of another keyboard is grabbed as it is, and named so.
    model->hotkeyBindings().setCombo(KeyCombo("\u00fc", true, false, true, false),
                                     ShortcutAction::toggleRecording);
    EXPECT_EQ(chips(), (QStringList{"Ctrl+Alt+\u00dc", "Ctrl+Shift+5", "Tray icon"}));
    model->hotkeyBindings().setCombo(KeyCombo("f5", false, false, true, false),
                                     ShortcutAction::screenshotScreen);
    for (int i = 0; i < 3; ++i) QTest::mouseClick(mainButton(), Qt::LeftButton);
    EXPECT_EQ(chips().back(), "Alt+F5");
    model->hotkeyBindings().setCombo(std::nullopt, ShortcutAction::screenshotScreen);
    EXPECT_EQ(chips().back(), "Ctrl+Super+1");
}

// Where the desktop has no system tray, the first page names what this window offers instead of
// an icon that is not there.
TEST_F(WelcomeSheetTest, WithoutATrayTheFirstPageNamesTheFileMenu) {
    model->hotkeyBindings().setTrayShown(false);
    open();
    EXPECT_EQ(chips(), (QStringList{"Ctrl+Alt+R", "Ctrl+Alt+5", "File menu"}));
    QStringList lines;
    for (const QLabel* line : sheet->currentPage()->findChildren<QLabel*>("lineText"))
        lines << line->text();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2], "records a screen, a window or an area from this window");
    for (const QString& line : lines) EXPECT_FALSE(line.contains("tray")) << line.toStdString();
}

// Opened by the main window's presenter once the grants are there, Start ends the presentation
// for this run and the next.
TEST_F(WelcomeSheetTest, StartThroughThePresenterEndsTheTour) {
    QWidget window;
    SheetPresenter presenter(*model, window);
    window.show();
    probe->screen = probe->input = probe->accessible = true;
    testing::pollPermissions(*model);
    model->mainWindowState().setShowWelcome(true);
    auto* shown = qobject_cast<WelcomeSheet*>(presenter.sheet("showWelcome"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->page(), 0);
    for (int i = 0; i < WelcomeSheet::kPageCount; ++i) QTest::keyClick(shown, Qt::Key_Return);
    EXPECT_EQ(presenter.sheet("showWelcome"), nullptr);
    EXPECT_FALSE(model->mainWindowState().showWelcome());
    EXPECT_EQ(stored(), true);
}

}  // namespace
}  // namespace mirvo::app
