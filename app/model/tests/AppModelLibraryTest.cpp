#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/edit/SavedOverrides.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/FakeTrash.h"
#include "app/model/tests/PostedResults.h"
#include "app/model/tests/ProbedModel.h"
#include "app/model/tests/TestBundles.h"
#include "core/EditPlan.h"
#include "core/FileIO.h"
#include "core/Json.h"
#include "core/SessionBundle.h"
#include "core/SessionMeta.h"
#include "core/tests/GuardedFifo.h"
#include "core/tests/TempDir.h"
#include "core/tests/ZeroDevice.h"
#include "platform/FakePermissionProbe.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using testing::makeBundle;
using testing::meta;

// What the model asked of its services, in order, and how the fakes answer.
struct Calls {
    std::vector<std::string> log;
    std::vector<Alert> alerts;
    int alertAnswer = 0;
    bool recordHotkey = true;
    bool panelHotkey = true;
};

std::string nameOf(const std::optional<fs::path>& bundle) {
    return bundle ? bundle->filename().string() : "none";
}

struct FakePreview final : PreviewFeed {
    explicit FakePreview(Calls& calls) : calls(calls) {}
    void update(const PreviewInputs&) override { calls.log.push_back("push"); }
    void load(const std::optional<fs::path>& bundle) override {
        calls.log.push_back("load " + nameOf(bundle));
    }
    Calls& calls;
};

struct FakeHotkeys final : HotkeyService {
    explicit FakeHotkeys(Calls& calls) : calls(calls) {}
    void registerHotkeys(const AppSettings&) override { calls.log.push_back("hotkeys"); }
    bool recordingHotkeyRegistered() const override { return calls.recordHotkey; }
    bool panelHotkeyRegistered() const override { return calls.panelHotkey; }
    Calls& calls;
};

// Logs each fetch of the version file and never answers.
struct FakeUpdates final : UpdateCheck {
    explicit FakeUpdates(Calls& calls) : calls(calls) {}
    BuildInfo build() const override { return {}; }
    void fetchVersionFile(std::function<void(std::optional<QByteArray>)>) override {
        calls.log.push_back("updates");
    }
    void openUrl(const QUrl&) override {}
    Calls& calls;
};

// Records each alert and answers with the button the test chose.
struct FakeAlerts final : AlertService {
    explicit FakeAlerts(Calls& calls) : calls(calls) {}
    int runAlert(const Alert& alert) override {
        calls.alerts.push_back(alert);
        return calls.alertAnswer;
    }
    void activateApplication() override { calls.log.push_back("activate"); }
    Calls& calls;
};

// A model on a temporary home (settings, user defaults, Trash) and sessions folder, with a fake
// clock, fakes that log what the model asks of them, and a file writer that remembers its writes.
class AppModelLibraryTest : public ::testing::Test {
  protected:
    AppModelLibraryTest() {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
        fs::create_directories(home.path() / "data");
        fs::create_directories(sessions);
        // The weekly update check on and never run: each start checks, as its last step.
        AppSettings settings;
        settings.autoCheckUpdates = true;
        fs::create_directories(AppSettings::fileURL().parent_path());
        replaceFile(AppSettings::fileURL(), json::encode(settings));
    }
    ~AppModelLibraryTest() override {
        model.reset();
        for (std::size_t i = 0; i < saved.size(); ++i) {
            if (saved[i])
                ::setenv(kVariables[i], saved[i]->c_str(), 1);
            else
                ::unsetenv(kVariables[i]);
        }
    }

    // Starts the model; stand-in hot keys when `fakeHotkeys` is false; the Trash in the temporary
    // home unless `fakeTrash`, which the test then finds in `trash`.
    AppModel& start(bool fakeHotkeys = true, bool fakeTrash = false) {
        auto fakeProbe = std::make_unique<platform::FakePermissionProbe>();
        probe = fakeProbe.get();
        AppServices services{clock,
                             writer,
                             std::make_unique<UserDefaults>(defaultsFile),
                             std::make_unique<FakePreview>(calls),
                             fakeHotkeys ? std::make_unique<FakeHotkeys>(calls) : nullptr,
                             std::make_unique<FakeUpdates>(calls),
                             std::make_unique<FakeAlerts>(calls),
                             std::move(fakeProbe)};
        trash = nullptr;
        if (fakeTrash) {
            auto fake = std::make_unique<testing::FakeTrash>(home.path() / "trash");
            trash = fake.get();
            services.trash = std::move(fake);
        }
        model = std::make_unique<AppModel>(std::move(services), sessions);
        return *model;
    }

    // An older and a newer recording, in that order of birth.
    void makeOldAndNew() {
        oldBundle = makeBundle(sessions, "old.mirvo", meta("Old", "Kate", 20));
        testing::waitUntilBornAfter(oldBundle);
        newBundle = makeBundle(sessions, "new.mirvo", meta("New", "Firefox", 30));
    }

    std::vector<std::string> takeLog() { return std::exchange(calls.log, {}); }

    std::vector<std::string> writesOf(const fs::path& file) {
        writer.flush();
        const std::lock_guard lock(mutex);
        std::vector<std::string> found;
        for (const auto& [path, bytes] : writes)
            if (path == file) found.push_back(bytes);
        return found;
    }

    // The user default as the file holds it once the model's own object has written it.
    std::optional<QString> savedSelection() const {
        const QVariant value =
            QSettings(defaultsFile, QSettings::IniFormat).value("selectedSession");
        return value.isValid() ? std::optional(value.toString()) : std::nullopt;
    }

    static constexpr const char* kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    // For what pool tasks and the library's scans post back.
    int argc = 1;
    char name[16] = "mirvo_app_tests";
    char* argv[1] = {name};
    QCoreApplication app{argc, argv};
    std::vector<std::optional<std::string>> saved;
    const mirvo::testing::TempDir home;
    const fs::path sessions = home.path() / "Videos" / "Mirvo";
    const QString defaultsFile = QString::fromStdString((home.path() / "Mirvo.conf").string());
    fs::path oldBundle, newBundle;
    Calls calls;
    testing::FakeClock clock;
    std::mutex mutex;
    std::vector<std::pair<fs::path, std::string>> writes;
    FileWriter writer{{}, [this](const fs::path& file, std::string_view bytes) {
                          replaceFile(file, bytes);
                          const std::lock_guard lock(mutex);
                          writes.emplace_back(file, std::string(bytes));
                      }};
    platform::FakePermissionProbe* probe = nullptr;
    testing::FakeTrash* trash = nullptr;  // owned by the model
    std::unique_ptr<AppModel> model;      // last: goes first
};

const std::vector<std::string> kLoadWithoutMusic = {"load new.mirvo", "push"};

TEST_F(AppModelLibraryTest, StartUpSelectsARecordingBeforeTheHotKeys) {
    makeOldAndNew();
    AppModel& m = start();
    std::vector<std::string> expected = kLoadWithoutMusic;
    expected.insert(expected.end(), {"hotkeys", "updates"});
    EXPECT_EQ(takeLog(), expected);
    EXPECT_EQ(m.recordings().items().size(), 2u);
    EXPECT_EQ(m.recordings().selected(), newBundle);
    ASSERT_TRUE(m.recordings().selectedItem());
    EXPECT_EQ(m.recordings().selectedItem()->name, u"New");
    EXPECT_EQ(m.status().phase(), AppModel::Phase{});
    EXPECT_FALSE(m.status().renderStale());
    EXPECT_EQ(savedSelection(), QString::fromStdString(newBundle.string()));
}

TEST_F(AppModelLibraryTest, HotKeyMessageNamesTheKeysAnotherApplicationHolds) {
    const QString tail = QStringLiteral(
        ", so that shortcut won't reach Mirvo. The tray icon and the File menu still work.");
    const struct {
        const char* label;
        bool fake, record, panel;
        std::optional<QString> message;
    } cases[] = {
        {"both taken", true, false, false,
         "Another app already uses Ctrl+Alt+R (record) and Ctrl+Alt+5 (capture panel)" + tail},
        {"only the second", true, true, false,
         "Another app already uses Ctrl+Alt+5 (capture panel)" + tail},
        {"only the first", true, false, true,
         "Another app already uses Ctrl+Alt+R (record)" + tail},
        {"none", true, true, true, std::nullopt},
        {"stand-in", false, false, false, std::nullopt},
    };
    // A recording to select, whose load clears the message field before the check sets it.
    makeBundle(sessions, "a.mirvo", meta("A"));
    for (const auto& c : cases) {
        calls.recordHotkey = c.record;
        calls.panelHotkey = c.panel;
        EXPECT_EQ(start(c.fake).status().errorMessage(), c.message) << c.label;
    }
}

TEST_F(AppModelLibraryTest, StartUpRestoresTheSavedSelection) {
    makeOldAndNew();
    const struct {
        const char* label;
        std::optional<QString> saved;
        fs::path selected;
    } cases[] = {
        {"saved and listed", QString::fromStdString(oldBundle.string()), oldBundle},
        {"saved but gone", QString::fromStdString((sessions / "gone.mirvo").string()), newBundle},
        {"nothing saved", std::nullopt, newBundle},
    };
    for (const auto& c : cases) {
        model.reset();
        {
            QSettings ini(defaultsFile, QSettings::IniFormat);
            ini.clear();
            if (c.saved) ini.setValue("selectedSession", *c.saved);
        }
        EXPECT_EQ(start().recordings().selected(), c.selected) << c.label;
        EXPECT_EQ(savedSelection(), QString::fromStdString(c.selected.string())) << c.label;
    }
}

// A library holds bundles from anyone. Whatever stands where a "meta.json" should be, start-up
// finishes without waiting on it or reading without end, and lists the other recordings; a
// title that is not valid UTF-8 still lists its recording.
TEST_F(AppModelLibraryTest, StartUpListsTheRecordingsWhateverAMetaFileIs) {
    makeOldAndNew();
    testing::waitUntilBornAfter(newBundle);
    const fs::path bad = sessions / "bad.mirvo";
    const fs::path outside = home.path() / "elsewhere.mirvo";
    makeBundle(home.path(), "elsewhere.mirvo", meta("Elsewhere"));
    std::string oversized = SessionBundle::encodeMeta(meta("Big"));
    oversized.append(SessionBundle::kMetaLimit, ' ');
    // A Latin-1 "é" and a byte no UTF-8 text holds.
    std::string invalid = SessionBundle::encodeMeta(meta("Caf#"));
    invalid.replace(invalid.find('#'), 1, "\xE9 \xFF");
    const struct {
        const char* label;
        std::function<void()> make;   // makes `bad`
        std::optional<QString> name;  // of `bad` when listed
        bool fifo = false;            // and its "meta.json" a FIFO
    } cases[] = {
        {"a FIFO", [&] { fs::create_directories(bad); }, std::nullopt, true},
        {"a link to a device",
         [&] {
             fs::create_directories(bad);
             fs::create_symlink(mirvo::testing::zeroDevice(home.path()), bad / "meta.json");
         },
         std::nullopt},
        {"a folder", [&] { fs::create_directories(bad / "meta.json"); }, std::nullopt},
        {"a file past the limit",
         [&] {
             fs::create_directories(bad);
             replaceFile(bad / "meta.json", oversized);
         },
         std::nullopt},
        {"a link to another recording's",
         [&] {
             fs::create_directories(bad);
             fs::create_symlink(outside / "meta.json", bad / "meta.json");
         },
         std::nullopt},
        {"in a bundle that is a link", [&] { fs::create_directory_symlink(outside, bad); },
         std::nullopt},
        {"a title that is not UTF-8",
         [&] {
             fs::create_directories(bad);
             replaceFile(bad / "meta.json", invalid);
         },
         QStringLiteral("Caf\uFFFD \uFFFD")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        model.reset();
        fs::remove_all(bad);
        c.make();
        std::optional<mirvo::testing::GuardedFifo> fifo;
        if (c.fifo) fifo.emplace(bad / "meta.json");
        AppModel& m = start();
        if (fifo) {
            EXPECT_FALSE(fifo->releasedAReader()) << "start-up waited on the FIFO";
        }
        std::vector<std::string> listed;
        for (const SessionItem& item : m.recordings().items())
            listed.push_back(item.url.filename().string());
        std::vector<std::string> expected = {"new.mirvo", "old.mirvo"};
        if (c.name) expected.insert(expected.begin(), "bad.mirvo");
        EXPECT_EQ(listed, expected);
        if (c.name) {
            EXPECT_EQ(m.recordings().items().front().name, *c.name);
        }
    }
}

// The files read when a recording is selected follow the same rule: a FIFO or a link to a device
// is not there, and start-up still selects the recording without waiting or reading without end.
TEST_F(AppModelLibraryTest, StartUpSelectsARecordingWhateverItsSideFilesAre) {
    makeOldAndNew();
    for (const char* name : {"copy.json", "editplan.json", "overrides.json", "events.jsonl"}) {
        for (const bool asFifo : {true, false}) {
            SCOPED_TRACE(std::string(name) + (asFifo ? " as a FIFO" : " linked to a device"));
            model.reset();
            std::error_code ignored;
            fs::remove(newBundle / name, ignored);
            std::optional<mirvo::testing::GuardedFifo> fifo;
            if (asFifo)
                fifo.emplace(newBundle / name);
            else
                fs::create_symlink(mirvo::testing::zeroDevice(home.path()), newBundle / name);
            AppModel& m = start();
            ASSERT_TRUE(workPool());
            EXPECT_TRUE(workPool()->waitForDone(20'000));
            if (fifo) {
                EXPECT_FALSE(fifo->releasedAReader()) << "waited on the FIFO";
            }
            EXPECT_EQ(m.recordings().selected(), newBundle);
            EXPECT_FALSE(m.editSession().videoCopy());
            EXPECT_TRUE(m.editSession().focusMoments().empty());
            EXPECT_EQ(m.editSession().edit().trimStart, 0);
        }
        fs::remove(newBundle / name);
    }
    model.reset();
}

TEST_F(AppModelLibraryTest, AnEmptyFolderSelectsNothing) {
    QSettings(defaultsFile, QSettings::IniFormat).setValue("selectedSession", "/gone.mirvo");
    AppModel& m = start();
    EXPECT_TRUE(m.recordings().items().empty());
    EXPECT_FALSE(m.recordings().selected());
    EXPECT_FALSE(m.recordings().selectedItem());
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"hotkeys", "updates"}));
}

TEST_F(AppModelLibraryTest, SelectingLoadsTheRecordingWithoutMarkingAnything) {
    makeOldAndNew();
    const VideoCopy copy{"Title", "Caption", "Post", true};
    replaceFile(oldBundle / "copy.json", json::encode(copy));
    EditPlan plan;
    plan.focusMoments = {{.sourceTime = 2, .kind = "click", .zoom = 1.4},
                         {.sourceTime = 9, .kind = "typing", .zoom = 1.6}};
    replaceFile(oldBundle / "editplan.json", json::encode(plan));
    replaceFile(oldBundle / "music.m4a", "track");
    replaceFile(overridesFile(oldBundle),
                R"({"disabledZooms": [9], "zoomEdits": [{"sourceTime": 2, "level": 2}],
                    "trimStart": 1.5, "musicEnd": 8})");

    AppModel& m = start();
    m.editSession().setTrimStart(4);
    m.status().setErrorMessage(QStringLiteral("Render failed: disk full"));
    clock.advance(0.1);
    ASSERT_TRUE(m.editSession().undoManager().canUndo());
    takeLog();
    int trimEndAssignments = 0;
    QObject::connect(&m.editSession(), &EditSession::trimEndChanged, [&] { ++trimEndAssignments; });
    const auto timers = clock.pendingCount();

    m.selectSession(oldBundle);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"load old.mirvo", "push"}));
    EXPECT_FALSE(m.editSession().undoManager().canUndo());
    EXPECT_FALSE(m.editSession().undoManager().canRedo());
    EXPECT_FALSE(m.status().renderStale());
    EXPECT_EQ(clock.pendingCount(), timers - 1);  // the save of the recording left has run
    EXPECT_EQ(m.editSession().videoCopy(), copy);
    EXPECT_EQ(m.editSession().focusMoments(), *plan.focusMoments);
    EXPECT_EQ(m.editSession().musicName(), u"Music track added");
    EXPECT_FALSE(m.status().errorMessage());
    EditState expected = EditState::untouched(20);
    expected.disabledZooms = {9};
    expected.zoomEdits = {{2, {.sourceTime = 2, .level = 2}}};
    expected.trimStart = 1.5;
    expected.musicEnd = 8;
    EXPECT_EQ(m.editSession().edit(), expected);
    // Reset, then the duration; the file holds no end of its own.
    EXPECT_EQ(trimEndAssignments, 2);

    // The next edit is the first undo step, and only it marks and saves.
    m.editSession().setTrimEnd(15);
    EXPECT_TRUE(m.status().renderStale());
    EXPECT_EQ(m.editSession().undoManager().undoActionName(), "Trim");
    clock.advance(1);
    ASSERT_EQ(writesOf(overridesFile(oldBundle)).size(), 1u);
}

TEST_F(AppModelLibraryTest, OverridesFileIsAppliedWholeOrNotAtAll) {
    const fs::path bundle = makeBundle(sessions, "a.mirvo", meta("A", {}, 40));
    const auto withTrims = [] {
        EditState s = EditState::untouched(40);
        s.trimStart = 2;
        s.trimEnd = 35;
        return s;
    };
    const struct {
        const char* label;
        std::optional<std::string> file;
        EditState expected;
    } cases[] = {
        {"missing", std::nullopt, EditState::untouched(40)},
        {"undecodable", R"({"disabledZooms": [1], "trimStart": )", EditState::untouched(40)},
        {"without disabledZooms", R"({"trimStart": 2, "trimEnd": 35})", EditState::untouched(40)},
        {"wrong type", R"({"disabledZooms": [1], "trimEnd": "35"})", EditState::untouched(40)},
        {"only disabledZooms", R"({"disabledZooms": []})", EditState::untouched(40)},
        {"trims", R"({"disabledZooms": [], "trimStart": 2, "trimEnd": 35})", withTrims()},
    };
    const fs::path other = makeBundle(sessions, "b.mirvo", meta("B"));
    AppModel& m = start();
    for (const auto& c : cases) {
        fs::remove(overridesFile(bundle));
        if (c.file) replaceFile(overridesFile(bundle), *c.file);
        // Edits of the recording selected before, which the load must not keep.
        m.selectSession(other);
        m.editSession().setDisabledZooms({5});
        m.editSession().setTrimStart(3);
        m.editSession().setMusicStart(4);
        m.selectSession(bundle);
        EXPECT_EQ(m.editSession().edit(), c.expected) << c.label;
        EXPECT_FALSE(m.status().renderStale()) << c.label;
    }
}

TEST_F(AppModelLibraryTest, SelectingLeavesNothingOfThePreviousRecording) {
    makeOldAndNew();
    replaceFile(newBundle / "copy.json", json::encode(VideoCopy{"T", "C", "P", false}));
    replaceFile(newBundle / "music.m4a", "track");
    EditPlan plan;
    plan.focusMoments = {{.sourceTime = 3, .kind = "click"}};
    replaceFile(newBundle / "editplan.json", json::encode(plan));
    replaceFile(overridesFile(newBundle), R"({"disabledZooms": [3], "musicStart": 2})");
    // Files of the next recording that do not decode count as missing.
    replaceFile(oldBundle / "copy.json", R"({"title": "only a title"})");
    replaceFile(oldBundle / "editplan.json", "[]");

    AppModel& m = start();
    ASSERT_EQ(m.recordings().selected(), newBundle);
    ASSERT_TRUE(m.editSession().videoCopy() && m.editSession().musicName() &&
                !m.editSession().focusMoments().empty());
    m.editSession().setMusicDuration(95);
    m.editSession().setAddedZooms({{.id = 4, .sourceTime = 4, .hold = 1.6, .level = 1.35}});
    takeLog();

    m.selectSession(oldBundle);
    EXPECT_EQ(m.editSession().edit(), EditState::untouched(20));
    EXPECT_FALSE(m.editSession().videoCopy());
    EXPECT_FALSE(m.editSession().musicName());
    EXPECT_EQ(m.editSession().musicDuration(), 0);
    EXPECT_TRUE(m.editSession().focusMoments().empty());
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"load old.mirvo", "push"}));
}

TEST_F(AppModelLibraryTest, SelectingNoneEmptiesTheStateAndStartsNoAnalysis) {
    makeOldAndNew();
    replaceFile(overridesFile(newBundle), R"({"disabledZooms": [3], "trimStart": 2})");
    AppModel& m = start();
    ASSERT_TRUE(savedSelection());
    takeLog();

    m.selectSession(std::nullopt);
    EXPECT_FALSE(m.recordings().selected());
    EXPECT_FALSE(m.recordings().selectedItem());
    EXPECT_EQ(m.editSession().edit(), EditState{});
    EXPECT_FALSE(savedSelection());
    // Nothing selected: the preview is emptied and fed nothing.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"load none"}));
    // A later scan restores a selection: nothing selected, nothing saved, so the newest.
    testing::rescanLibrary(m);
    EXPECT_EQ(m.recordings().selected(), newBundle);
}

TEST_F(AppModelLibraryTest, AnEditIsSavedIntoTheRecordingLeftWithinTheSaveDelay) {
    makeOldAndNew();
    AppModel& m = start();
    ASSERT_EQ(m.recordings().selected(), newBundle);
    m.editSession().setTrimStart(3);
    clock.advance(0.3);
    m.selectSession(oldBundle);
    writer.waitFor(overridesFile(newBundle));
    const auto saved = loadOverridesFile(newBundle);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->trimStart, 3);
    EXPECT_EQ(saved->trimEnd, 30);
    clock.advance(2);
    EXPECT_EQ(writesOf(overridesFile(newBundle)).size(), 1u);
    EXPECT_TRUE(writesOf(overridesFile(oldBundle)).empty());

    // Coming back within the delay reads what was just saved.
    m.editSession().setTrimEnd(12);
    clock.advance(0.1);
    m.selectSession(newBundle);
    m.selectSession(oldBundle);
    EXPECT_EQ(m.editSession().edit().trimEnd, 12);
    EXPECT_EQ(writesOf(overridesFile(oldBundle)).size(), 1u);
}

// A rescan returns before it reads the folder; its items arrive on a later pass of the event
// loop. Of two scans asked for in a row only the later one's items are applied, once, and what
// waits for either runs after them, in the order asked.
TEST_F(AppModelLibraryTest, ARescanArrivesLaterAndTheLatestScanWins) {
    makeOldAndNew();
    AppModel& m = start();
    m.selectSession(std::nullopt);
    int rescans = 0;
    QObject::connect(&m.recordings(), &RecordingLibrary::itemsChanged, [&] { ++rescans; });
    std::vector<std::string> after;
    const fs::path third = makeBundle(sessions, "third.mirvo", meta("Third"));
    m.refreshLibrary(
        [&] { after.push_back("first, " + std::to_string(m.recordings().items().size())); });
    EXPECT_EQ(m.recordings().items().size(), 2u) << "the folder is read on the scans' own thread";
    EXPECT_EQ(rescans, 0);
    EXPECT_TRUE(m.libraryScanning());
    const fs::path fourth = makeBundle(sessions, "fourth.mirvo", meta("Fourth"));
    m.refreshLibrary(
        [&] { after.push_back("second, " + std::to_string(m.recordings().items().size())); });
    testing::waitForLibrary(m);
    EXPECT_EQ(rescans, 1);
    EXPECT_EQ(m.recordings().items().size(), 4u);
    EXPECT_EQ(after, (std::vector<std::string>{"first, 4", "second, 4"}));
    // Nothing was selected: the scan selects, as the first one did.
    EXPECT_TRUE(m.recordings().selected());
    EXPECT_TRUE(m.recordings().lists(third));
    EXPECT_TRUE(m.recordings().lists(fourth));
}

TEST_F(AppModelLibraryTest, RenameRewritesTheTitleAndRescans) {
    makeOldAndNew();
    AppModel& m = start();
    int rescans = 0;
    QObject::connect(&m.recordings(), &RecordingLibrary::itemsChanged, [&] { ++rescans; });

    m.renameSession(m.recordings().items().at(1), QStringLiteral("  Better name \n"));
    testing::waitForLibrary(m);
    EXPECT_EQ(rescans, 1);
    EXPECT_EQ(m.recordings().items().at(1).name, u"Better name");
    EXPECT_EQ(json::decode<SessionMeta>(readFile(oldBundle / "meta.json")).title, "Better name");

    // A meta.json that no longer decodes is left as it is, the library is not rescanned, and the
    // message field says why.
    replaceFile(newBundle / "meta.json", "{broken");
    m.renameSession(m.recordings().items().at(0), QStringLiteral("Other"));
    EXPECT_EQ(rescans, 1);
    EXPECT_EQ(readFile(newBundle / "meta.json"), "{broken");
    EXPECT_EQ(m.recordings().selected(), newBundle);
    ASSERT_TRUE(m.status().errorMessage());
    EXPECT_TRUE(
        m.status().errorMessage()->startsWith(u"Rename failed: meta.json does not decode: "))
        << m.status().errorMessage()->toStdString();
}

TEST_F(AppModelLibraryTest, DeleteAnsweredOtherwiseChangesNothing) {
    makeOldAndNew();
    replaceFile(sessions / "new.mp4", "movie");
    AppModel& m = start();
    const auto library = m.recordings().items();
    for (const int answer : {1, -1}) {
        calls.alertAnswer = answer;
        calls.alerts.clear();
        m.deleteSession(m.recordings().items().at(0));
        ASSERT_EQ(calls.alerts.size(), 1u);
        EXPECT_EQ(
            calls.alerts[0],
            (Alert{QStringLiteral("Move “New” to the Trash?"),
                   QStringLiteral("The recording and its exported video go to the Trash together."),
                   {QStringLiteral("Move to Trash"), QStringLiteral("Cancel")}}));
        EXPECT_TRUE(fs::exists(newBundle / "meta.json")) << answer;
        EXPECT_TRUE(fs::exists(sessions / "new.mp4")) << answer;
        EXPECT_EQ(m.recordings().items(), library) << answer;
        EXPECT_EQ(m.recordings().selected(), newBundle) << answer;
    }
}

// The Quit command asks only while an export or a GIF is being made, and then quits on the
// first answer alone: any other leaves the job running.
TEST_F(AppModelLibraryTest, QuitAsksFirstWhileAnExportOrAGifIsBeingMade) {
    using Phase = AppModel::Phase;
    const QStringList buttons = {QStringLiteral("Quit"), QStringLiteral("Keep Exporting")};
    const Alert exporting{QStringLiteral("Quit Mirvo while the video is being exported?"),
                          QStringLiteral("Quitting now stops the export before it is finished."),
                          buttons};
    const Alert gif{QStringLiteral("Quit Mirvo while the GIF is being made?"),
                    QStringLiteral("Quitting now stops the GIF before it is finished."), buttons};
    struct Case {
        Phase phase;
        int answer;
        std::optional<Alert> asked;
        bool quits;
    };
    const Case cases[] = {
        {Phase{}, 1, std::nullopt, true},
        {Phase{Phase::Kind::recording}, 1, std::nullopt, true},
        {Phase::rendering(0.4), 0, exporting, true},
        {Phase::rendering(0.4), 1, exporting, false},
        {Phase{Phase::Kind::exportingGIF}, -1, gif, false},
        {Phase{Phase::Kind::exportingGIF}, 0, gif, true},
    };
    AppModel& m = start();
    for (const Case& c : cases) {
        const auto row = static_cast<int>(&c - cases);
        m.status().setPhase(c.phase);
        calls.alertAnswer = c.answer;
        calls.alerts.clear();
        QTimer::singleShot(0, &m, [&m] { m.quit(); });
        // A quit ends the event loop at once; else this does, with another code.
        QTimer stayed;
        stayed.setSingleShot(true);
        QObject::connect(&stayed, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        stayed.start(200);
        const bool quit = QCoreApplication::exec() == 0;
        EXPECT_EQ(quit, c.quits) << row;
        ASSERT_EQ(calls.alerts.size(), c.asked ? 1u : 0u) << row;
        if (c.asked) {
            EXPECT_EQ(calls.alerts[0], *c.asked) << row;
        }
        EXPECT_EQ(m.status().phase(), c.phase) << row;
    }
}

TEST_F(AppModelLibraryTest, DeletingTheSelectedRecordingSelectsTheNewestRemaining) {
    makeOldAndNew();
    const fs::path middle = makeBundle(sessions, "middle.mirvo", meta("Middle"));
    testing::waitUntilBornAfter(middle);
    const fs::path newest = makeBundle(sessions, "newest.mirvo", meta("Newest"));
    AppModel& m = start();
    m.selectSession(middle);
    // An edit whose delayed save is still pending: it must not follow the bundle to the Trash.
    m.editSession().setTrimStart(1);
    calls.alertAnswer = 0;
    m.deleteSession(*m.recordings().selectedItem());
    testing::waitForLibrary(m);
    EXPECT_FALSE(fs::exists(middle));
    EXPECT_TRUE(fs::exists(home.path() / "data" / "Trash" / "files" / "middle.mirvo"));
    EXPECT_EQ(m.recordings().items().size(), 3u);
    EXPECT_EQ(m.recordings().selected(), newest);
    clock.advance(2);
    EXPECT_TRUE(writesOf(overridesFile(middle)).empty());
    EXPECT_FALSE(
        fs::exists(home.path() / "data" / "Trash" / "files" / "middle.mirvo" / "overrides.json"));
}

// What the Trash takes goes from the library; what it refuses stays where it was, listed and
// selected, with the reason in the message field: the bundle refused, its export is not tried;
// the export refused, the recording still goes and the message outlives the new selection.
TEST_F(AppModelLibraryTest, TheTrashTakesTheRecordingAndItsExportOrSaysWhy) {
    const QString refusal =
        QStringLiteral("Could not move to Trash: ") + testing::FakeTrash::kRefusal;
    const struct {
        const char* label;
        std::set<std::string> refused;
        std::vector<std::string> asked;
        std::vector<std::string> listed;
        std::optional<QString> message;
    } cases[] = {
        {"taken", {}, {"new.mirvo", "new.mp4"}, {"old.mirvo"}, std::nullopt},
        {"bundle refused", {"new.mirvo"}, {"new.mirvo"}, {"new.mirvo", "old.mirvo"}, refusal},
        {"export refused", {"new.mp4"}, {"new.mirvo", "new.mp4"}, {"old.mirvo"}, refusal},
    };
    for (const auto& c : cases) {
        model.reset();
        fs::remove_all(sessions);
        fs::remove_all(home.path() / "trash");
        makeOldAndNew();
        replaceFile(sessions / "new.mp4", "movie");
        AppModel& m = start(true, true);
        m.selectSession(newBundle);
        trash->refused = c.refused;
        calls.alertAnswer = 0;
        m.deleteSession(*m.recordings().selectedItem());
        testing::waitForLibrary(m);
        EXPECT_EQ(trash->asked, c.asked) << c.label;
        std::vector<std::string> listed;
        for (const SessionItem& item : m.recordings().items())
            listed.push_back(item.url.filename().string());
        EXPECT_EQ(listed, c.listed) << c.label;
        EXPECT_EQ(m.recordings().selected(), sessions / c.listed.front()) << c.label;
        EXPECT_EQ(m.status().errorMessage(), c.message) << c.label;
        // Never deleted instead: what was refused is still on disk.
        for (const std::string& name : c.refused) EXPECT_TRUE(fs::exists(sessions / name)) << name;
    }
}

TEST_F(AppModelLibraryTest, DeletingTheOnlyRecordingSelectsNothingAndLeavesTheRest) {
    const fs::path only = makeBundle(sessions, "only.mirvo", meta("Only", {}, 25));
    AppModel& m = start();
    m.editSession().setDisabledZooms({4});
    takeLog();
    calls.alertAnswer = 0;
    m.deleteSession(m.recordings().items().at(0));
    testing::waitForLibrary(m);
    EXPECT_TRUE(m.recordings().items().empty());
    EXPECT_FALSE(m.recordings().selected());
    EXPECT_FALSE(m.recordings().selectedItem());
    // Neither the edit state, the preview nor the saved path are touched by the deletion.
    EXPECT_EQ(m.editSession().edit().disabledZooms, std::set<double>{4});
    EXPECT_TRUE(takeLog().empty());
    EXPECT_EQ(savedSelection(), QString::fromStdString(only.string()));
}

TEST_F(AppModelLibraryTest, OpenFromSearchSelectsOnlyAListedRecording) {
    makeOldAndNew();
    AppModel& m = start();
    takeLog();
    m.openFromSearch(QString::fromStdString((sessions / "elsewhere.mirvo").string()));
    EXPECT_EQ(takeLog(), std::vector<std::string>{"activate"});
    EXPECT_EQ(m.recordings().selected(), newBundle);

    m.openFromSearch(QString::fromStdString(oldBundle.string()));
    const std::vector<std::string> log = takeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "activate");
    EXPECT_EQ(m.recordings().selected(), oldBundle);
}

TEST_F(AppModelLibraryTest, PermissionPollPublishesOnlyAChange) {
    AppModel& m = start();
    int published = 0;
    QObject::connect(&m.permissionMonitor(), &PermissionMonitor::permissionsChanged,
                     [&] { ++published; });
    const auto advance = [&](double seconds) {
        clock.advance(seconds);
        ASSERT_TRUE(mirvo::testing::waitUntil([&] { return !m.permissionMonitor().probing(); }));
    };
    const int reads = probe->reads;
    advance(1.5);
    EXPECT_EQ(probe->reads, reads + 1);
    EXPECT_EQ(published, 0);

    probe->mic = false;
    advance(1.4);
    EXPECT_EQ(published, 0);
    advance(0.1);
    EXPECT_EQ(published, 1);
    EXPECT_FALSE(m.permissionMonitor().permissions().microphone);
    EXPECT_TRUE(m.permissionMonitor().permissions().screen);
    advance(1.5);
    advance(1.5);
    EXPECT_EQ(published, 1);
    // The tick only looks: no scan, no hot keys, no preview.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"hotkeys", "updates"}));
}

TEST_F(AppModelLibraryTest, PhaseComparesProgressOnlyWhileRendering) {
    using Phase = AppModel::Phase;
    using Kind = Phase::Kind;
    const struct {
        Phase a, b;
        bool equal;
    } cases[] = {
        {Phase{}, {Kind::idle}, true},
        {Phase::rendering(0.5), Phase::rendering(0.5), true},
        {Phase::rendering(0.5), Phase::rendering(0.6), false},
        {Phase::rendering(0), {Kind::idle}, false},
        {{Kind::recording}, {Kind::countingDown}, false},
        {{Kind::exportingGIF, 0.3}, {Kind::exportingGIF, 0.9}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << int(c.a.kind) << ' ' << c.a.progress;

    AppModel& m = start();
    EXPECT_EQ(m.status().phase(), Phase{});
    int assigned = 0;
    QObject::connect(&m.status(), &AppStatus::phaseChanged, [&] { ++assigned; });
    m.status().setPhase(Phase::rendering(0.25));
    m.status().setPhase(Phase::rendering(0.25));
    EXPECT_EQ(assigned, 2);
    EXPECT_EQ(m.status().phase(), Phase::rendering(0.25));
}

}  // namespace
}  // namespace mirvo::app
