// The rename sheet as the model's `renaming` opens it: what it shows, what Save, Return, Escape
// and Cancel do to the recording's meta.json, a failure said in the message field, and where the
// sheet opens while the library shows.
#include <gtest/gtest.h>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/model/AppModel.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/ProbedModel.h"
#include "app/ui/kit/GlowButton.h"
#include "app/ui/main/SheetPresenter.h"
#include "app/ui/sheets/RenameDialog.h"
#include "core/FileIO.h"
#include "core/tests/ScopedEnv.h"
#include "core/tests/TempDir.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

// A meta.json as a newer capture may write it: a key the record does not know beside the title.
std::string metaText(const std::optional<std::string>& title) {
    return R"({
  "duration": 12.5,
  "future": {
    "lanes": [
      2,
      "x\/y"
    ]
  },
  "nominalFPS": 60,
  "pixelHeight": 1080,
  "pixelWidth": 1920,
  "scaleFactor": 1)" +
           (title ? ",\n  \"title\": \"" + *title + "\"" : std::string()) + "\n}";
}

class RenameSheetTest : public ::testing::Test {
  protected:
    RenameSheetTest() {
        fs::create_directories(bundle);
        replaceFile(bundle / "meta.json", metaText("Demo"));
        model = testing::probedModel(clock, writer, dir.path(), sessions, probe);
        model->mainWindowState().setShowWelcome(false);
        window.resize(900, 600);
        window.show();
        presenter = std::make_unique<SheetPresenter>(*model, window);
    }
    ~RenameSheetTest() override {
        presenter.reset();
        model.reset();
        workPool()->waitForDone();
    }

    // Opens the sheet for the recording as the library lists it now.
    RenameDialog* open() {
        testing::rescanLibrary(*model);
        model->recordings().setRenaming(model->recordings().items().at(0));
        return qobject_cast<RenameDialog*>(presenter->sheet(QStringLiteral("renaming")));
    }
    QLineEdit* field(RenameDialog* sheet) const { return sheet->findChild<QLineEdit*>(); }
    std::string metaFile() const { return readFile(bundle / "meta.json"); }

    mirvo::testing::TempDir dir;
    const mirvo::testing::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    const fs::path sessions = dir.path() / "sessions";
    const fs::path bundle = sessions / "A.mirvo";
    testing::FakeClock clock;
    FileWriter writer;
    platform::FakePermissionProbe* probe = nullptr;
    std::unique_ptr<AppModel> model;
    QWidget window;
    std::unique_ptr<SheetPresenter> presenter;
};

// The field starts from the title, or empty for a recording without one; either way the hint is
// the recording's date as the library writes it. Cancel and Save sit at the trailing end, Save
// being the default.
TEST_F(RenameSheetTest, OpensWithTheTitleOrEmptyWithTheDateAsHint) {
    for (const std::optional<std::string>& title :
         {std::optional<std::string>("Demo"), std::optional<std::string>()}) {
        replaceFile(bundle / "meta.json", metaText(title));
        RenameDialog* sheet = open();
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(field(sheet)->text().toStdString(), title.value_or(""));
        EXPECT_EQ(field(sheet)->placeholderText(),
                  dateText(model->recordings().items().at(0).date));
        EXPECT_EQ(field(sheet)->accessibleName(), "Title");
        EXPECT_EQ(sheet->width(), RenameDialog::kWidth);

        QStringList texts;
        for (const QLabel* label : sheet->findChildren<QLabel*>()) texts << label->text();
        EXPECT_EQ(texts, (QStringList{QStringLiteral("Rename recording"),
                                      QStringLiteral("Leave it empty to go back to the recording "
                                                     "date.")}));
        const auto buttons = sheet->findChildren<GlowButton*>();
        ASSERT_EQ(buttons.size(), 2);
        EXPECT_EQ(buttons[0]->text(), "Cancel");
        EXPECT_EQ(buttons[1]->text(), "Save");
        EXPECT_LT(buttons[0]->x(), buttons[1]->x());
        // The application's own buttons, Save the prominent one.
        EXPECT_FALSE(buttons[0]->isProminent());
        EXPECT_TRUE(buttons[1]->isProminent());
        EXPECT_GT(buttons[1]->geometry().right(), sheet->width() * 3 / 4);
        model->recordings().setRenaming(std::nullopt);
        EXPECT_EQ(presenter->sheet(QStringLiteral("renaming")), nullptr);
    }
}

// Return in the field and Save hand the text over as entered; the model trims it and an empty
// result takes the title away. Escape and Cancel leave meta.json byte for byte; every other key
// survives a save. Each way ends the renaming.
TEST_F(RenameSheetTest, ReturnAndSaveRenameWhileEscapeAndCancelTouchNothing) {
    const struct {
        const char* label;
        const char* entered;
        std::optional<Qt::Key> key;  // none: a click on the button named `button`
        const char* button;
        std::optional<std::string> title;  // in meta.json afterwards
    } cases[] = {
        {"blanks and Return", "   ", Qt::Key_Return, nullptr, std::nullopt},
        {"blanks around and Return", " \t Launch demo  ", Qt::Key_Return, nullptr, "Launch demo"},
        {"Save", "Launch demo 2", std::nullopt, "Save", "Launch demo 2"},
        {"Escape", "Something else", Qt::Key_Escape, nullptr, "Demo"},
        {"Cancel", "Something else", std::nullopt, "Cancel", "Demo"},
    };
    for (const auto& c : cases) {
        replaceFile(bundle / "meta.json", metaText("Demo"));
        const std::string before = metaFile();
        RenameDialog* sheet = open();
        ASSERT_NE(sheet, nullptr) << c.label;
        field(sheet)->setText(QString::fromUtf8(c.entered));
        if (c.key) {
            QTest::keyClick(field(sheet), *c.key);
        } else {
            for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>())
                if (button->accessibleName() == QLatin1String(c.button)) button->click();
        }
        EXPECT_FALSE(model->recordings().renaming()) << c.label;
        EXPECT_EQ(presenter->sheet(QStringLiteral("renaming")), nullptr) << c.label;
        EXPECT_EQ(metaFile(), metaText(c.title)) << c.label;
        if (c.title == "Demo") {
            EXPECT_EQ(metaFile(), before) << c.label;
        }
        EXPECT_FALSE(model->status().errorMessage()) << c.label;
    }
}

// A meta.json that no longer decodes when Save is pressed stays as it is, and the message field
// says why the rename failed.
TEST_F(RenameSheetTest, AFailedRenameSaysWhyAndKeepsMetaJson) {
    RenameDialog* sheet = open();
    ASSERT_NE(sheet, nullptr);
    replaceFile(bundle / "meta.json", "{\"title\": ");
    field(sheet)->setText(QStringLiteral("New"));
    QTest::keyClick(field(sheet), Qt::Key_Return);
    EXPECT_EQ(metaFile(), "{\"title\": ");
    ASSERT_TRUE(model->status().errorMessage());
    EXPECT_TRUE(
        model->status().errorMessage()->startsWith(u"Rename failed: meta.json does not decode: "))
        << model->status().errorMessage()->toStdString();
    EXPECT_FALSE(model->recordings().renaming());
}

// While the library shows, the rename sheet and the window picker open over it, else over the
// window; the library closing takes a sheet over it along and ends what that sheet was for.
TEST_F(RenameSheetTest, OpensOverTheLibraryWhileItShows) {
    testing::rescanLibrary(*model);
    const SessionItem item = model->recordings().items().at(0);
    const struct {
        const char* flag;
        std::function<void(bool)> set;
        std::function<bool()> isSet;
    } sheets[] = {
        {"renaming",
         [&](bool on) { model->recordings().setRenaming(on ? std::optional(item) : std::nullopt); },
         [&] { return model->recordings().renaming().has_value(); }},
        {"pendingWindowPicker",
         [&](bool on) { model->mainWindowState().setPendingWindowPicker(on); },
         [&] { return model->mainWindowState().pendingWindowPicker(); }},
    };
    for (const auto& s : sheets) {
        s.set(true);
        ASSERT_NE(presenter->sheet(QString::fromLatin1(s.flag)), nullptr) << s.flag;
        EXPECT_EQ(presenter->sheet(QString::fromLatin1(s.flag))->parentWidget(), &window) << s.flag;
        s.set(false);

        model->mainWindowState().setShowLibrary(true);
        QDialog* library = presenter->sheet(QStringLiteral("showLibrary"));
        ASSERT_NE(library, nullptr);
        s.set(true);
        QDialog* over = presenter->sheet(QString::fromLatin1(s.flag));
        ASSERT_NE(over, nullptr) << s.flag;
        EXPECT_EQ(over->parentWidget(), library) << s.flag;
        EXPECT_TRUE(over->isVisible()) << s.flag;

        model->mainWindowState().setShowLibrary(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !presenter->sheet(QString::fromLatin1(s.flag)); }))
            << s.flag;
        EXPECT_FALSE(s.isSet()) << s.flag;
        EXPECT_FALSE(model->mainWindowState().showLibrary());
    }
}

}  // namespace
}  // namespace mirvo::app
