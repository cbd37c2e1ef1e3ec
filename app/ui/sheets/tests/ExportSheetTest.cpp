// The export sheet on a model with a fake clock: its texts (canvas, suggested file name, "~"
// paths), its controls as settings changes, the destination's life over one showing, and the
// last export's actions as phase, selection and export change.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QThreadPool>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/ProbedModel.h"
#include "app/model/tests/TestBundles.h"
#include "app/ui/kit/ElidedLabel.h"
#include "app/ui/kit/GlowButton.h"
#include "app/ui/kit/SegmentedPicker.h"
#include "app/ui/main/ShareMenu.h"
#include "app/ui/main/SheetPresenter.h"
#include "app/ui/sheets/ExportSheet.h"
#include "core/FileIO.h"
#include "core/tests/ScopedEnv.h"
#include "core/tests/TempDir.h"
#include "platform/FakePermissionProbe.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using Aspect = AppSettings::Aspect;
using Resolution = AppSettings::Resolution;
using Kind = AppModel::Phase::Kind;

TEST(ExportSheetTexts, CanvasShowsTheAspectAndTheEvenExportSize) {
    const struct {
        Aspect aspect;
        Resolution resolution;
        const char* expected;
    } cases[] = {
        {Aspect::wide, Resolution::p1080, "16:9 · 1920×1080"},
        {Aspect::wide, Resolution::p1440, "16:9 · 2560×1440"},
        {Aspect::wide, Resolution::p2160, "16:9 · 3840×2160"},
        {Aspect::vertical, Resolution::p1080, "9:16 · 606×1080"},
        {Aspect::vertical, Resolution::p1440, "9:16 · 810×1440"},
        {Aspect::vertical, Resolution::p2160, "9:16 · 1214×2160"},
        {Aspect::square, Resolution::p1080, "1:1 · 1080×1080"},
        {Aspect::square, Resolution::p1440, "1:1 · 1440×1440"},
        {Aspect::square, Resolution::p2160, "1:1 · 2160×2160"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportSheet::canvasText(c.aspect, c.resolution), QString::fromUtf8(c.expected));
}

TEST(ExportSheetTexts, SuggestedFileNameHasNoSlashColonOrControlCharacter) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"a/b: c", "a-b- c"},
        {"Dec 14, 2025 1:42 PM", "Dec 14, 2025 1-42 PM"},
        {"tab\there\nnew\x7f", "tab-here-new-"},
        {"Démo ✓ v2.1", "Démo ✓ v2.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportSheet::suggestedFileName(QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.expected))
            << c.name;
}

TEST(ExportSheetTexts, OnlyALeadingHomeFolderBecomesATilde) {
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/home/ann/Videos/Mirvo", "~/Videos/Mirvo"},
        {"/home/ann", "~"},
        {"/home/ann/x/home/ann/y.mp4", "~/x/home/ann/y.mp4"},
        {"/home/anne/clip.mp4", "/home/anne/clip.mp4"},
        {"/media/disk/home/ann/clip.mp4", "/media/disk/home/ann/clip.mp4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportSheet::homeRelative(QString::fromUtf8(c.path), QStringLiteral("/home/ann")),
                  QString::fromUtf8(c.expected))
            << c.path;
}

class ExportSheetTest : public ::testing::Test {
  protected:
    ExportSheetTest() {
        fs::create_directories(sessions);
        model = testing::probedModel(clock, writer, dir.path(), sessions, probe);
        model->mainWindowState().setShowWelcome(false);
    }
    ~ExportSheetTest() override {
        sheet.reset();
        model.reset();
        workPool()->waitForDone();
    }

    // A listed, selected recording titled `title`; with its export beside it when `exported`.
    fs::path addRecording(const char* title, bool exported) {
        const fs::path bundle = testing::makeBundle(sessions, "Take.mirvo", testing::meta(title));
        if (exported) replaceFile(sessions / "Take.mp4", "movie");
        testing::rescanLibrary(*model);
        model->selectSession(bundle);
        return bundle;
    }
    ExportSheet& open() {
        sheet = std::make_unique<ExportSheet>(
            model->status(), model->settingsStore(), model->recordings(), model->exportJobs(),
            [this](QWidget&, const ExportSheet::SaveRequest& request) {
                requests.push_back(request);
                return chosen;
            });
        sheet->show();
        return *sheet;
    }
    template <class T>
    T* child(const char* name) const {
        T* found = sheet->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString destinationText() const { return child<ElidedLabel>("destination")->text(); }
    void changeSettings(const std::function<void(AppSettings&)>& change) {
        AppSettings settings = model->settingsStore().settings();
        change(settings);
        model->settingsStore().setSettings(settings);
    }

    mirvo::testing::TempDir dir;
    const mirvo::testing::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    const mirvo::testing::ScopedEnv home{"HOME", dir.path().string()};
    const fs::path sessions = dir.path() / "sessions";
    testing::FakeClock clock;
    FileWriter writer;
    platform::FakePermissionProbe* probe = nullptr;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ExportSheet> sheet;
    std::optional<fs::path> chosen;
    std::vector<ExportSheet::SaveRequest> requests;
};

// GIF greys out the movie's own choices without changing them, says how the GIF is made, renames
// the button and lets Choose… offer only the GIF type; MP4 brings it all back.
TEST_F(ExportSheetTest, GifDisablesResolutionAndFrameRateButKeepsThem) {
    addRecording("Demo", false);
    changeSettings([](AppSettings& s) {
        s.resolution = Resolution::p1440;
        s.fps = 30;
    });
    open();
    auto* format = child<SegmentedPicker>("format");
    auto* resolution = child<SegmentedPicker>("resolution");
    auto* fps = child<SegmentedPicker>("frameRate");
    auto* exportButton = child<GlowButton>("export");
    EXPECT_EQ(exportButton->text(), "Export video");
    EXPECT_FALSE(child<QLabel>("gifNote")->isVisible());

    QTest::mouseClick(format->segment(1), Qt::LeftButton);
    EXPECT_EQ(model->settingsStore().settings().exportFormat, "gif");
    EXPECT_FALSE(resolution->isEnabled());
    EXPECT_FALSE(fps->isEnabled());
    EXPECT_EQ(resolution->currentIndex(), 1);
    EXPECT_EQ(fps->currentIndex(), 0);
    EXPECT_TRUE(child<QLabel>("gifNote")->isVisible());
    EXPECT_EQ(exportButton->text(), "Export GIF");
    resolution->segment(2)->click();  // disabled: no change
    EXPECT_EQ(model->settingsStore().settings().resolution, Resolution::p1440);
    child<QAbstractButton>("choose")->click();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].filter, "GIF image (*.gif)");
    EXPECT_EQ(requests[0].suffix, "gif");

    QTest::mouseClick(format->segment(0), Qt::LeftButton);
    EXPECT_EQ(model->settingsStore().settings().exportFormat, "mp4");
    EXPECT_TRUE(resolution->isEnabled());
    EXPECT_TRUE(fps->isEnabled());
    EXPECT_FALSE(child<QLabel>("gifNote")->isVisible());
    EXPECT_EQ(exportButton->text(), "Export video");
    child<QAbstractButton>("choose")->click();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].filter, "MP4 video (*.mp4)");
    EXPECT_EQ(requests[1].suffix, "mp4");
}

// Each control writes its field as an ordinary settings change: saved and undoable as
// "Settings". The movie's own choices mark the export beside the recording as made with older
// settings at once; the format and the reveal switch leave that movie as it is, and say nothing.
TEST_F(ExportSheetTest, EveryControlIsASettingsChangeAndTheMoviesOwnMarkTheExportOld) {
    addRecording("Demo", true);
    open();
    const struct {
        const char* label;
        std::function<void()> click;
        std::function<bool(const AppSettings&)> written;
        bool stale;
    } cases[] = {
        {"format", [&] { child<SegmentedPicker>("format")->segment(1)->click(); },
         [](const AppSettings& s) { return s.exportFormat == "gif"; }, false},
        {"back to mp4", [&] { child<SegmentedPicker>("format")->segment(0)->click(); },
         [](const AppSettings& s) { return s.exportFormat == "mp4"; }, false},
        {"resolution", [&] { child<SegmentedPicker>("resolution")->segment(2)->click(); },
         [](const AppSettings& s) { return s.resolution == Resolution::p2160; }, true},
        {"frame rate", [&] { child<SegmentedPicker>("frameRate")->segment(0)->click(); },
         [](const AppSettings& s) { return s.fps == 30; }, true},
        {"reveal",
         [&] { QTest::mouseClick(child<QCheckBox>("revealAfterExport"), Qt::LeftButton); },
         [](const AppSettings& s) { return !s.revealAfterExport; }, false},
    };
    auto* staleNote = child<QLabel>("staleNote");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        model->status().setRenderStale(false);
        EXPECT_FALSE(staleNote->isVisible());
        c.click();
        EXPECT_TRUE(c.written(model->settingsStore().settings()));
        EXPECT_EQ(model->status().renderStale(), c.stale);
        EXPECT_EQ(staleNote->isVisible(), c.stale);
        EXPECT_EQ(model->editSession().undoManager().undoActionName(), "Settings");
    }
    EXPECT_EQ(child<QLabel>("canvas")->text(), QString::fromUtf8("16:9 · 3840×2160"));
}

// The sheet says the name its export writes, as the format and the chosen file change: a GIF
// asked under a name typed as a movie's is written, and shown, with its own extension.
TEST_F(ExportSheetTest, TheSheetShowsTheFileNameItWillWrite) {
    addRecording("Demo", false);
    open();
    const struct {
        int format;  // segment: 0 MP4, 1 GIF
        std::optional<fs::path> chosen;
        const char* destination;
        const char* fileName;
    } cases[] = {
        {0, std::nullopt, "Beside the recording in ~/sessions", "Saved as Take.mp4"},
        {1, std::nullopt, "Beside the recording in ~/sessions", "Saved as Take.gif"},
        {0, dir.path() / "Clips" / "x.mp4", "~/Clips/x.mp4", "Saved as x.mp4"},
        {1, dir.path() / "Clips" / "x.mp4", "~/Clips/x.gif", "Saved as x.gif"},
    };
    auto* fileName = child<QLabel>("fileName");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fileName) + " " + c.destination);
        child<SegmentedPicker>("format")->segment(c.format)->click();
        chosen = c.chosen;
        if (c.chosen)
            child<QAbstractButton>("choose")->click();
        else
            child<QAbstractButton>("reset")->click();
        EXPECT_EQ(destinationText(), QString::fromUtf8(c.destination));
        EXPECT_EQ(fileName->text(), QString::fromUtf8(c.fileName));
        EXPECT_TRUE(fileName->isVisible());
    }
}

// A frame rate from an edited settings file shows no segment; choosing one writes it exactly.
TEST_F(ExportSheetTest, AFrameRateOfNeitherSegmentChecksNoneUntilOneIsChosen) {
    changeSettings([](AppSettings& s) { s.fps = 45; });
    open();
    auto* fps = child<SegmentedPicker>("frameRate");
    EXPECT_EQ(fps->currentIndex(), -1);
    for (int i = 0; i < fps->count(); ++i) EXPECT_FALSE(fps->segment(i)->isChecked()) << i;
    QTest::mouseClick(fps->segment(0), Qt::LeftButton);
    EXPECT_EQ(model->settingsStore().settings().fps, 30);
    EXPECT_EQ(fps->currentIndex(), 0);
    QTest::mouseClick(fps->segment(1), Qt::LeftButton);
    EXPECT_EQ(model->settingsStore().settings().fps, 60);
    EXPECT_TRUE(fps->segment(1)->isChecked());
    EXPECT_FALSE(fps->segment(0)->isChecked());
    // A value written elsewhere lets go of the segment again.
    changeSettings([](AppSettings& s) { s.fps = 24; });
    EXPECT_EQ(fps->currentIndex(), -1);
}

// Choose… suggests the recording's name made safe, in the sessions folder; the choice is shown
// with "~" for the home folder (a path outside it whole) and goes to the model; a cancelled
// dialog changes nothing; Reset goes back to beside the recording.
TEST_F(ExportSheetTest, ChooseShowsTheChosenFileAndResetForgetsIt) {
    addRecording("a/b: c", false);
    open();
    const QString beside = QStringLiteral("Beside the recording in ~/sessions");
    EXPECT_EQ(destinationText(), beside);
    auto* reset = child<QAbstractButton>("reset");
    EXPECT_FALSE(reset->isVisible());

    chosen = dir.path() / "Clips" / "take one.mp4";
    child<QAbstractButton>("choose")->click();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], (ExportSheet::SaveRequest{sessions, QStringLiteral("a-b- c"),
                                                     QStringLiteral("MP4 video (*.mp4)"),
                                                     QStringLiteral("mp4")}));
    EXPECT_EQ(model->exportJobs().exportDestination(), chosen);
    EXPECT_EQ(destinationText(), "~/Clips/take one.mp4");
    EXPECT_TRUE(reset->isVisible());

    const std::optional<fs::path> kept = chosen;
    chosen.reset();
    child<QAbstractButton>("choose")->click();
    EXPECT_EQ(model->exportJobs().exportDestination(), kept);
    EXPECT_EQ(destinationText(), "~/Clips/take one.mp4");

    chosen = fs::path("/media/disk/clip.mp4");
    child<QAbstractButton>("choose")->click();
    EXPECT_EQ(destinationText(), "/media/disk/clip.mp4");

    reset->click();
    EXPECT_FALSE(model->exportJobs().exportDestination());
    EXPECT_EQ(destinationText(), beside);
    EXPECT_FALSE(reset->isVisible());
}

// A destination lasts one showing: Cancel, Escape or the window's close forget it, so the sheet
// opened again shows the default text without Reset, and exports beside the recording.
TEST_F(ExportSheetTest, ClosingWithoutExportingForgetsTheDestination) {
    addRecording("Demo", false);
    QWidget window;
    window.resize(900, 600);
    window.show();
    SheetPresenter presenter(*model, window);
    const struct {
        const char* label;
        std::function<void(QDialog&)> close;
    } cases[] = {
        {"Cancel", [](QDialog& d) { d.findChild<QAbstractButton*>("cancel")->click(); }},
        {"Escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](QDialog& d) { d.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        model->exportJobs().setExportDestination(dir.path() / "picked.mp4");
        model->exportJobs().setShowExport(true);
        auto* open = qobject_cast<ExportSheet*>(presenter.sheet(QStringLiteral("showExport")));
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->findChild<ElidedLabel*>("destination")->text(), "~/picked.mp4");
        c.close(*open);
        EXPECT_FALSE(model->exportJobs().showExport());
        EXPECT_FALSE(model->exportJobs().exportDestination());

        model->exportJobs().setShowExport(true);
        auto* again = presenter.sheet(QStringLiteral("showExport"));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->findChild<ElidedLabel*>("destination")->text(),
                  "Beside the recording in ~/sessions");
        EXPECT_FALSE(again->findChild<QAbstractButton*>("reset")->isVisible());
        model->exportJobs().setShowExport(false);
    }
}

// Nothing selected: no subtitle, no last export, Choose… asks nothing and Export leaves the
// sheet open.
TEST_F(ExportSheetTest, WithoutASelectionTheSheetOffersOnlyTheSettings) {
    model->exportJobs().setShowExport(true);
    open();
    ASSERT_FALSE(model->recordings().selectedItem());
    EXPECT_FALSE(child<QLabel>("subtitle")->isVisible());
    EXPECT_FALSE(child<QWidget>("lastExport")->isVisible());
    child<QAbstractButton>("choose")->click();
    sheet->chooseDestination();
    EXPECT_TRUE(requests.empty());
    EXPECT_FALSE(model->exportJobs().exportDestination());
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    child<QAbstractButton>("export")->click();
    EXPECT_TRUE(model->exportJobs().showExport());
    EXPECT_EQ(model->status().phase().kind, Kind::idle);
    EXPECT_TRUE(sheet->isVisible());
}

// Export and Make GIF wait for an idle application (the model would refuse them); the other
// actions on the export stay usable in every phase. Return exports only while Export is enabled.
TEST_F(ExportSheetTest, ExportAndMakeGifAreEnabledOnlyWhileIdle) {
    addRecording("Demo", true);
    model->exportJobs().setShowExport(true);
    open();
    auto* exportButton = child<QAbstractButton>("export");
    auto* makeGif = child<QAbstractButton>("makeGif");
    for (const Kind kind :
         {Kind::countingDown, Kind::recording, Kind::rendering, Kind::exportingGIF, Kind::idle}) {
        const bool idle = kind == Kind::idle;
        SCOPED_TRACE(int(kind));
        model->status().setPhase(AppModel::Phase{kind});
        EXPECT_EQ(exportButton->isEnabled(), idle);
        EXPECT_EQ(makeGif->isEnabled(), idle);
        for (const char* name : {"share", "showInFolder", "copyVideo", "cancel", "choose"})
            EXPECT_TRUE(child<QAbstractButton>(name)->isEnabled()) << name;
        QTest::keyClick(sheet.get(), Qt::Key_Return);
        // The export hides the sheet through the model.
        EXPECT_EQ(model->exportJobs().showExport(), !idle);
    }
}

// The sheet follows the model while it is open: the name under the title, the last export's
// section as exports come and go, its stale note; and its actions reach the model.
TEST_F(ExportSheetTest, FollowsTheModelAndItsLastExportActionsReachIt) {
    addRecording("Demo", false);
    open();
    auto* subtitle = child<QLabel>("subtitle");
    auto* lastExport = child<QWidget>("lastExport");
    EXPECT_EQ(subtitle->text(), "Demo");
    EXPECT_TRUE(subtitle->isVisible());
    EXPECT_FALSE(lastExport->isVisible());

    replaceFile(sessions / "Take.mp4", "movie");
    model->renameSession(*model->recordings().selectedItem(), QStringLiteral("Launch"));
    testing::waitForLibrary(*model);
    EXPECT_EQ(subtitle->text(), "Launch");
    EXPECT_TRUE(lastExport->isVisible());
    model->status().setRenderStale(true);
    EXPECT_TRUE(child<QLabel>("staleNote")->isVisible());
    model->status().setRenderStale(false);
    EXPECT_FALSE(child<QLabel>("staleNote")->isVisible());

    child<QAbstractButton>("copyVideo")->click();
    EXPECT_EQ(model->status().toast(), QStringLiteral("Video copied to clipboard"));
    child<QAbstractButton>("share")->click();
    auto* menu = sheet->findChild<ShareMenu*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    menu->close();
    child<QAbstractButton>("makeGif")->click();
    EXPECT_EQ(model->status().phase().kind, Kind::exportingGIF);

    model->selectSession(std::nullopt);
    EXPECT_FALSE(subtitle->isVisible());
    EXPECT_FALSE(lastExport->isVisible());
}

}  // namespace
}  // namespace mirvo::app
