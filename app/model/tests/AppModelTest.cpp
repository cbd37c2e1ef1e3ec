#include "app/model/AppModel.h"

#include <gtest/gtest.h>
#include <QSettings>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/edit/SavedOverrides.h"
#include "app/model/recording/X11CaptureService.h"
#include "app/model/tests/FakeClock.h"
#include "core/FileIO.h"
#include "core/Json.h"
#include "core/tests/KilledJob.h"
#include "core/tests/TempDir.h"
#include "platform/FakePermissionProbe.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

struct CountingHotkeys final : HotkeyService {
    explicit CountingHotkeys(int& count) : count(count) {}
    void registerHotkeys(const AppSettings&) override { ++count; }
    bool recordingHotkeyRegistered() const override { return true; }
    bool panelHotkeyRegistered() const override { return true; }
    int& count;
};

struct CountingPreview final : PreviewFeed {
    explicit CountingPreview(int& count) : count(count) {}
    void update(const PreviewInputs&) override { ++count; }
    void load(const std::optional<std::filesystem::path>&) override {}
    int& count;
};

// A model on a temporary data folder and defaults file, a fake clock, and a file writer that
// writes for real and remembers every write it made.
class AppModelTest : public ::testing::Test {
  protected:
    AppModelTest() {
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldDataHome = old;
        ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
        defaultsFile = QString::fromStdString((dir.path() / "Mirvo.conf").string());
        bundleA = dir.path() / "A.mirvo";
        bundleB = dir.path() / "B.mirvo";
        fs::create_directories(bundleA);
        fs::create_directories(bundleB);
    }

    ~AppModelTest() override {
        if (oldDataHome)
            ::setenv("XDG_DATA_HOME", oldDataHome->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    std::unique_ptr<AppModel> makeModel() {
        // An empty sessions folder of its own and a fake probe: the user's recordings and the
        // machine's devices stay out of these tests.
        return std::make_unique<AppModel>(
            AppServices{clock, writer, std::make_unique<UserDefaults>(defaultsFile),
                        std::make_unique<CountingPreview>(previewPushes),
                        std::make_unique<CountingHotkeys>(hotkeyRegistrations), nullptr, nullptr,
                        std::make_unique<platform::FakePermissionProbe>()},
            dir.path() / "sessions");
    }

    // The model's files written so far with that name, after every queued write has run.
    std::vector<std::string> writesOf(const fs::path& file) {
        writer.flush();
        const std::lock_guard lock(mutex);
        std::vector<std::string> found;
        for (const auto& [path, bytes] : writes)
            if (path == file) found.push_back(bytes);
        return found;
    }

    fs::path settingsFile() const { return dir.path() / "data" / "Mirvo" / "settings.json"; }

    // Ends the pass of the event loop that the last changes were made in.
    void nextEvent(double seconds = 0.1) { clock.advance(seconds); }

    std::optional<std::string> oldDataHome;
    const mirvo::testing::TempDir dir;
    QString defaultsFile;
    fs::path bundleA, bundleB;
    app::testing::FakeClock clock;
    std::mutex mutex;
    std::vector<std::pair<fs::path, std::string>> writes;
    FileWriter writer{{}, [this](const fs::path& file, std::string_view bytes) {
                          replaceFile(file, bytes);
                          const std::lock_guard lock(mutex);
                          writes.emplace_back(file, std::string(bytes));
                      }};
    int previewPushes = 0;
    int hotkeyRegistrations = 0;
};

TEST_F(AppModelTest, StartsWithDefaultsAndWritesNothing) {
    const auto model = makeModel();
    EXPECT_EQ(model->settingsStore().settings(), AppSettings{});
    EXPECT_TRUE(model->mainWindowState().showInspector());
    EXPECT_EQ(model->mainWindowState().inspectorTab(), SettingsTab::edit);
    EXPECT_TRUE(model->mainWindowState().showWelcome());
    EXPECT_FALSE(model->status().renderStale());
    EXPECT_FALSE(model->recordings().selected());
    EXPECT_FALSE(model->status().errorMessage());
    EXPECT_EQ(hotkeyRegistrations, 1);
    EXPECT_TRUE(writesOf(settingsFile()).empty());
    EXPECT_FALSE(fs::exists(settingsFile()));
}

TEST_F(AppModelTest, ReadsTheSettingsFile) {
    AppSettings saved;
    saved.fps = 30;
    fs::create_directories(settingsFile().parent_path());
    replaceFile(settingsFile(), json::encode(saved));
    EXPECT_EQ(makeModel()->settingsStore().settings(), saved);
    EXPECT_TRUE(writesOf(settingsFile()).empty());
}

TEST_F(AppModelTest, UserDefaultsOnlyTakeValuesOfTheirType) {
    struct Case {
        const char* showInspector;  // as INI text; null: absent
        const char* inspectorTab;
        const char* welcomeShown;
        bool expectShowInspector;
        SettingsTab expectTab;
        bool expectShowWelcome;
    };
    const Case cases[] = {
        {"false", "Sound", "true", false, SettingsTab::sound, false},
        {"yes", "Bogus", "1", true, SettingsTab::edit, true},
        {"0", "edit", nullptr, true, SettingsTab::edit, true},
        {"true", "Canvas", "false", true, SettingsTab::canvas, true},
    };
    for (const Case& c : cases) {
        fs::remove(defaultsFile.toStdString());
        {
            QSettings ini(defaultsFile, QSettings::IniFormat);
            // Strings, as a defaults file written by hand or an older version holds them.
            if (c.showInspector) ini.setValue("showInspector", QString(c.showInspector));
            if (c.inspectorTab) ini.setValue("inspectorTab", QString(c.inspectorTab));
            if (c.welcomeShown) ini.setValue("welcomeShown", QString(c.welcomeShown));
        }
        const auto model = makeModel();
        SCOPED_TRACE(std::string(c.showInspector) + " " + c.inspectorTab);
        EXPECT_EQ(model->mainWindowState().showInspector(), c.expectShowInspector);
        EXPECT_EQ(model->mainWindowState().inspectorTab(), c.expectTab);
        EXPECT_EQ(model->mainWindowState().showWelcome(), c.expectShowWelcome);
    }
}

TEST_F(AppModelTest, InspectorStateLastsAcrossLaunches) {
    {
        const auto model = makeModel();
        model->mainWindowState().setShowInspector(false);
        model->mainWindowState().setInspectorTab(SettingsTab::cards);
    }
    const auto model = makeModel();
    EXPECT_FALSE(model->mainWindowState().showInspector());
    EXPECT_EQ(model->mainWindowState().inspectorTab(), SettingsTab::cards);
}

TEST_F(AppModelTest, UndecodableSettingsAreKeptAsideOnce) {
    const std::string corrupt = R"({"fps": "sixty"})";
    fs::create_directories(settingsFile().parent_path());
    replaceFile(settingsFile(), corrupt);
    const fs::path bad = fs::path(settingsFile()) += ".bad";
    {
        const auto model = makeModel();
        EXPECT_EQ(model->settingsStore().settings(), AppSettings{});
        EXPECT_EQ(readFile(bad), corrupt);

        AppSettings changed = model->settingsStore().settings();
        changed.fps = 30;
        model->settingsStore().setSettings(changed);
        writer.waitFor(settingsFile());
        EXPECT_EQ(json::decode<AppSettings>(readFile(settingsFile())), changed);
        EXPECT_EQ(readFile(bad), corrupt);
    }
    // The next launch reads the good file and leaves the kept one alone.
    EXPECT_EQ(makeModel()->settingsStore().settings().fps, 30);
    EXPECT_EQ(readFile(bad), corrupt);
}

// A damaged file found at a later start is kept as well, beside the earlier ones.
TEST_F(AppModelTest, EachDamagedSettingsFileIsKeptUnderANameOfItsOwn) {
    const fs::path folder = settingsFile().parent_path();
    fs::create_directories(folder);
    const struct {
        std::string damaged;
        const char* keptAs;
    } starts[] = {{R"({"fps": "sixty"})", "settings.json.bad"},
                  {"{ cut off", "settings.json-2.bad"},
                  {"", "settings.json-3.bad"}};
    for (const auto& start : starts) {
        replaceFile(settingsFile(), start.damaged);
        EXPECT_EQ(makeModel()->settingsStore().settings(), AppSettings{});
        EXPECT_FALSE(fs::exists(settingsFile()));
    }
    for (const auto& start : starts) EXPECT_EQ(readFile(folder / start.keptAs), start.damaged);
}

// An export killed midway left its intermediates; the next start removes them, and only them.
TEST_F(AppModelTest, StartRemovesWhatAKilledExportLeft) {
    const fs::path exports = dir.path() / "exports";
    fs::create_directories(exports);
    replaceFile(exports / "Demo.video.mp4", "a user's video");
    const std::vector<fs::path> left = mirvo::testing::leaveScratchFilesOfAKilledJob(
        dir.path() / "data" / "Mirvo" / "exports-in-progress",
        {exports / "Demo.partial.mp4", exports / "Demo.video.mp4"});
    ASSERT_EQ(left,
              (std::vector<fs::path>{exports / "Demo.partial.mp4", exports / "Demo.video-2.mp4"}));
    const auto model = makeModel();
    EXPECT_FALSE(fs::exists(left[0]));
    EXPECT_FALSE(fs::exists(left[1]));
    EXPECT_EQ(readFile(exports / "Demo.video.mp4"), "a user's video");
}

TEST_F(AppModelTest, SettingsChangeSavesAndUndoRestoresAndRewrites) {
    const auto model = makeModel();
    int changed = 0;
    QObject::connect(&model->settingsStore(), &SettingsStore::settingsChanged, [&] { ++changed; });
    AppSettings edited = model->settingsStore().settings();
    edited.cornerRadius = 4;
    model->settingsStore().setSettings(edited);
    nextEvent();
    writer.waitFor(settingsFile());
    EXPECT_EQ(json::decode<AppSettings>(readFile(settingsFile())), edited);
    EXPECT_EQ(model->editSession().undoManager().undoActionName(), "Settings");

    model->editSession().undoManager().undo();
    EXPECT_EQ(model->settingsStore().settings(), AppSettings{});
    EXPECT_EQ(writesOf(settingsFile()).size(), 2u);
    EXPECT_EQ(json::decode<AppSettings>(readFile(settingsFile())), AppSettings{});
    EXPECT_TRUE(model->editSession().undoManager().canRedo());

    // An equal value is still an assignment: observers hear it and the file is written.
    model->settingsStore().setSettings(model->settingsStore().settings());
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(writesOf(settingsFile()).size(), 3u);
}

TEST_F(AppModelTest, OnlyChangedShortcutsReRegisterTheHotKeys) {
    const auto model = makeModel();
    ASSERT_EQ(hotkeyRegistrations, 1);
    AppSettings other = model->settingsStore().settings();
    other.fps = 24;
    model->settingsStore().setSettings(other);
    nextEvent(1);
    EXPECT_EQ(hotkeyRegistrations, 1);

    AppSettings rebound = model->settingsStore().settings();
    rebound.shortcuts["toggleRecording"] = KeyCombo("k", true, true, false, false);
    model->settingsStore().setSettings(rebound);
    nextEvent(1);
    EXPECT_EQ(hotkeyRegistrations, 2);

    model->editSession().undoManager().undo();
    EXPECT_TRUE(model->settingsStore().settings().shortcuts.empty());
    EXPECT_EQ(hotkeyRegistrations, 3);
}

TEST_F(AppModelTest, TenTrimsInABurstAreOneUndoStep) {
    const auto model = makeModel();
    model->recordings().setSelected(bundleA);
    model->editSession().setTrimEnd(60);
    nextEvent(1);
    for (int i = 1; i <= 10; ++i) {
        model->editSession().setTrimStart(i * 0.5);
        nextEvent(0.1);
    }
    model->editSession().setTrimEnd(
        50);  // the other end of the trim, right after: a step of its own
    nextEvent(0.1);
    model->editSession().undoManager().undo();
    EXPECT_EQ(model->editSession().edit().trimEnd, 60);
    EXPECT_EQ(model->editSession().edit().trimStart, 5);
    model->editSession().undoManager().undo();
    EXPECT_EQ(model->editSession().edit().trimStart, 0);
    EXPECT_EQ(model->editSession().undoManager().redoActionName(), "Trim");
    model->editSession().undoManager().redo();
    EXPECT_EQ(model->editSession().edit().trimStart, 5);
}

TEST_F(AppModelTest, DeletingAZoomIsOneStepThatBringsEverythingBack) {
    const auto model = makeModel();
    model->recordings().setSelected(bundleA);
    model->editSession().toggleZoom(FocusMoment{.sourceTime = 5});
    model->editSession().setZoomLevel(5, 2);
    nextEvent(1);
    const EditState before = model->editSession().edit();

    model->editSession().deleteZoom(5);
    nextEvent();
    EXPECT_TRUE(model->editSession().edit().disabledZooms.empty());
    EXPECT_TRUE(model->editSession().edit().zoomEdits.empty());
    EXPECT_EQ(model->editSession().edit().deletedZooms, std::set<double>{5});
    EXPECT_EQ(model->editSession().undoManager().undoActionName(), "Delete Zoom");

    model->editSession().undoManager().undo();
    EXPECT_EQ(model->editSession().edit(), before);
    EXPECT_EQ(model->editSession().undoManager().redoActionName(), "Delete Zoom");
    model->editSession().undoManager().redo();
    EXPECT_EQ(model->editSession().edit().deletedZooms, std::set<double>{5});
}

TEST_F(AppModelTest, ZoomOperationsFollowTheirRules) {
    const auto model = makeModel();
    model->editSession().moveZoom(3, -2);
    EXPECT_EQ(model->editSession().edit().zoomEdits.at(3),
              (Overrides::ZoomEdit{.sourceTime = 3, .newSourceTime = 0}));
    model->editSession().resizeZoom(3, 0.2);
    model->editSession().setZoomLevel(3, 0.5);
    EXPECT_EQ(
        model->editSession().edit().zoomEdits.at(3),
        (Overrides::ZoomEdit{.sourceTime = 3, .newSourceTime = 0, .hold = 0.4, .level = 0.5}));

    model->addZoom(12.5);
    EXPECT_EQ(model->editSession().edit().addedZooms,
              (std::vector<Overrides::AddedZoom>{
                  {.id = 12.5, .sourceTime = 12.5, .hold = 1.6, .level = 1.35}}));
    // Moving an added zoom keeps its id, so later operations still find it by the old one.
    model->editSession().moveZoom(12.5, 20);
    model->editSession().resizeZoom(12.5, 3);
    EXPECT_EQ(model->editSession().edit().addedZooms.at(0),
              (Overrides::AddedZoom{.id = 12.5, .sourceTime = 20, .hold = 3, .level = 1.35}));
    model->editSession().deleteZoom(12.5);
    EXPECT_TRUE(model->editSession().edit().addedZooms.empty());
    EXPECT_TRUE(model->editSession().edit().deletedZooms.empty());

    model->addZoom(7);
    model->editSession().resetZoom(7);
    EXPECT_TRUE(model->editSession().edit().addedZooms.empty());
    model->editSession().resetZoom(3);
    EXPECT_TRUE(model->editSession().edit().zoomEdits.empty());

    AppSettings dramatic = model->settingsStore().settings();
    dramatic.cameraIntensity = AppSettings::CameraIntensity::dramatic;
    model->settingsStore().setSettings(dramatic);
    model->addZoom(1);
    EXPECT_EQ(model->editSession().edit().addedZooms.at(0).level, 1.5);
}

TEST_F(AppModelTest, LoadingARecordingMarksRegistersAndSavesNothing) {
    const auto model = makeModel();
    model->recordings().setSelected(bundleA);
    model->editSession().setSuppressDirty(true);
    model->editSession().setTrimEnd(42);
    model->editSession().setDisabledZooms({1, 2});
    model->editSession().setSuppressDirty(false);
    nextEvent(1);
    EXPECT_FALSE(model->editSession().undoManager().canUndo());
    EXPECT_FALSE(model->status().renderStale());
    EXPECT_EQ(previewPushes, 0);
    EXPECT_TRUE(writesOf(overridesFile(bundleA)).empty());
}

TEST_F(AppModelTest, WithoutASelectionAChangeRegistersUndoOnly) {
    const auto model = makeModel();
    const auto timers = clock.pendingCount();  // the permission poll
    model->editSession().setTrimStart(2);
    nextEvent(1);
    EXPECT_TRUE(model->editSession().undoManager().canUndo());
    EXPECT_FALSE(model->status().renderStale());
    EXPECT_EQ(previewPushes, 0);
    EXPECT_EQ(clock.pendingCount(), timers);
}

TEST_F(AppModelTest, ABurstOfEditsIsSavedOnce) {
    const auto model = makeModel();
    model->recordings().setSelected(bundleA);
    for (int i = 1; i <= 5; ++i) {
        model->editSession().setTrimStart(i);
        clock.advance(0.5);
    }
    EXPECT_TRUE(model->status().renderStale());
    EXPECT_EQ(previewPushes, 5);
    EXPECT_TRUE(writesOf(overridesFile(bundleA)).empty());
    clock.advance(0.1);
    const auto saved = writesOf(overridesFile(bundleA));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(decodeOverridesFile(saved[0])->trimStart, 5);
    clock.advance(5);
    EXPECT_EQ(writesOf(overridesFile(bundleA)).size(), 1u);
}

TEST_F(AppModelTest, NothingIsSavedIntoARecordingLeftBeforeTheSave) {
    const auto model = makeModel();
    model->recordings().setSelected(bundleA);
    model->editSession().setTrimStart(3);
    clock.advance(0.3);
    model->recordings().setSelected(bundleB);
    clock.advance(1);
    EXPECT_TRUE(writesOf(overridesFile(bundleA)).empty());
    EXPECT_TRUE(writesOf(overridesFile(bundleB)).empty());
}

TEST_F(AppModelTest, QuittingRightAfterAnEditSavesIt) {
    {
        const auto model = makeModel();
        model->recordings().setSelected(bundleA);
        model->editSession().setTrimStart(3);
        clock.advance(0.2);
        model->prepareToQuit();
        // What was queued is on disk once prepareToQuit returns.
        const auto saved = loadOverridesFile(bundleA);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->trimStart, 3);
    }
    EXPECT_EQ(writesOf(overridesFile(bundleA)).size(), 1u);
    // Nothing of the gone model is left to run.
    EXPECT_EQ(clock.pendingCount(), 0u);
    clock.advance(1);
    EXPECT_EQ(writesOf(overridesFile(bundleA)).size(), 1u);
}

// A folder not made yet (the recordings folder before the first take) is measured on the volume
// it will be made on, not taken as unknown, which would let every take start.
TEST_F(AppModelTest, FreeBytesOfAFolderNotMadeYetAreItsVolumes) {
    const std::int64_t free = X11CaptureService::freeBytesOf(dir.path());
    EXPECT_GT(free, 0);
    EXPECT_LT(free, std::numeric_limits<std::int64_t>::max());
    EXPECT_NEAR(
        static_cast<double>(X11CaptureService::freeBytesOf(dir.path() / "no" / "such" / "folder")),
        static_cast<double>(free), 100e6);
}

}  // namespace
}  // namespace mirvo::app
