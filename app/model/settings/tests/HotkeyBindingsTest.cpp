// The model's shortcut bindings and global hot keys, with a fake window system behind the real
// hot-key service.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/FakeHotkeySystem.h"
#include "core/FileIO.h"
#include "core/Json.h"
#include "core/tests/TempDir.h"
#include "platform/FakePermissionProbe.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using testing::FakeHotkeySystem;
using A = ShortcutAction;

const KeyCombo kCtrlAltR("r", true, false, true, false);
const KeyCombo kShiftSuperR("r", false, true, false, true);

// A model on a temporary data folder and sessions folder, whose hot keys go to a fake window
// system.
class HotkeyBindingsTest : public ::testing::Test {
  protected:
    HotkeyBindingsTest() {
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldDataHome = old;
        ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
    }
    ~HotkeyBindingsTest() override {
        model.reset();
        if (oldDataHome)
            ::setenv("XDG_DATA_HOME", oldDataHome->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    // Starts a model, after the last one has gone with its hot keys.
    AppModel& start(bool wayland = false) {
        model.reset();
        auto probe = std::make_unique<platform::FakePermissionProbe>();
        probe->wayland = wayland;
        system.server = !wayland;  // an X11 client gets no X server in a Wayland session
        model = std::make_unique<AppModel>(
            AppServices{clock, writer,
                        std::make_unique<UserDefaults>(
                            QString::fromStdString((dir.path() / "Mirvo.conf").string())),
                        nullptr, system.service(recordings, panels), nullptr, nullptr,
                        std::move(probe)},
            dir.path() / "sessions");
        return *model;
    }

    void saveShortcuts(const std::map<std::string, KeyCombo>& shortcuts) {
        AppSettings settings;
        settings.shortcuts = shortcuts;
        const fs::path file = dir.path() / "data" / "Mirvo" / "settings.json";
        fs::create_directories(file.parent_path());
        replaceFile(file, json::encode(settings));
    }

    std::optional<std::string> oldDataHome;
    const mirvo::testing::TempDir dir;
    testing::FakeClock clock;
    FileWriter writer;
    FakeHotkeySystem system;
    int recordings = 0, panels = 0;
    std::unique_ptr<AppModel> model;
};

TEST_F(HotkeyBindingsTest, SetComboStoresOnlyWhatDiffersFromTheDefault) {
    AppModel& m = start();
    int assignments = 0, rebindings = 0;
    QObject::connect(&m.settingsStore(), &SettingsStore::settingsChanged, [&] { ++assignments; });
    QObject::connect(&m.settingsStore(), &SettingsStore::shortcutsChanged, [&] { ++rebindings; });
    const struct {
        const char* label;
        std::optional<KeyCombo> combo;
        A action;
        std::map<std::string, KeyCombo> shortcuts;  // afterwards
        bool registersAgain;
    } steps[] = {
        {"record rebound",
         kShiftSuperR,
         A::toggleRecording,
         {{"toggleRecording", kShiftSuperR}},
         true},
        {"a menu command rebound",
         kCtrlAltR,
         A::recordScreen,
         {{"toggleRecording", kShiftSuperR}, {"recordScreen", kCtrlAltR}},
         true},
        {"record's default recorded again",
         kCtrlAltR,
         A::toggleRecording,
         {{"recordScreen", kCtrlAltR}},
         true},
        {"the default of an action without an entry",
         kCtrlAltR,
         A::toggleRecording,
         {{"recordScreen", kCtrlAltR}},
         false},
        {"reset", std::nullopt, A::recordScreen, {}, true},
        {"reset without an entry", std::nullopt, A::recordScreen, {}, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.label);
        system.log.clear();
        assignments = rebindings = 0;
        m.hotkeyBindings().setCombo(s.combo, s.action);
        EXPECT_EQ(m.settingsStore().settings().shortcuts, s.shortcuts);
        EXPECT_EQ(!system.log.empty(), s.registersAgain);
        // One assignment of the settings, even when it changes nothing; the shortcuts' own
        // signal only when they changed.
        EXPECT_EQ(assignments, 1);
        EXPECT_EQ(rebindings, s.registersAgain ? 1 : 0);
    }
    // A write of another field leaves the shortcuts' watchers alone.
    AppSettings other = m.settingsStore().settings();
    other.autoCheckUpdates = !other.autoCheckUpdates;
    m.settingsStore().setSettings(other);
    EXPECT_EQ(rebindings, 0);
}

TEST_F(HotkeyBindingsTest, ARebindingTakesTheOldCombinationAway) {
    AppModel& m = start();
    m.hotkeyBindings().setCombo(kShiftSuperR, A::toggleRecording);
    EXPECT_FALSE(system.press(kCtrlAltR));
    EXPECT_TRUE(system.press(kShiftSuperR));
    EXPECT_EQ(recordings, 1);
    EXPECT_EQ(system.held.size(), 2u);
    // Undo brings the old combination back.
    clock.advance(0.1);
    m.editSession().undoManager().undo();
    EXPECT_TRUE(system.press(kCtrlAltR));
    EXPECT_FALSE(system.press(kShiftSuperR));
    EXPECT_EQ(recordings, 2);
}

TEST_F(HotkeyBindingsTest, SuspendedHotKeysLetEveryCombinationThroughUntilTheLastResume) {
    AppModel& m = start();
    const KeyCombo ctrlAlt5("5", true, false, true, false);  // the capture panel's default
    ASSERT_TRUE(system.press(kCtrlAltR));

    m.hotkeyBindings().suspendHotkeys();
    m.hotkeyBindings().suspendHotkeys();  // a second recorder
    EXPECT_TRUE(system.held.empty());
    EXPECT_FALSE(system.press(kCtrlAltR));
    // A combination recorded meanwhile is stored and not grabbed yet; that nobody holds a key now
    // is no other application's doing.
    system.otherApps = {FakeHotkeySystem::keyOf(kShiftSuperR)};
    system.log.clear();
    m.hotkeyBindings().setCombo(kShiftSuperR, A::toggleRecording);
    EXPECT_TRUE(system.log.empty());
    EXPECT_TRUE(system.held.empty());
    EXPECT_FALSE(m.status().errorMessage());

    m.hotkeyBindings().resumeHotkeys();
    EXPECT_TRUE(system.held.empty());
    system.log.clear();
    m.hotkeyBindings().resumeHotkeys();
    // Registered again with the shortcuts now in force, and the held key reported at last.
    EXPECT_EQ(system.log,
              (std::vector<std::string>{
                  "refused " + FakeHotkeySystem::name(FakeHotkeySystem::keyOf(kShiftSuperR)),
                  "grab " + FakeHotkeySystem::name(FakeHotkeySystem::keyOf(ctrlAlt5))}));
    ASSERT_TRUE(m.status().errorMessage());
    EXPECT_NE(m.status().errorMessage()->indexOf(QStringLiteral("Shift+Super+R")), -1);
    EXPECT_TRUE(system.press(ctrlAlt5));
    EXPECT_EQ(panels, 1);

    // A resume too many changes nothing.
    system.log.clear();
    m.hotkeyBindings().resumeHotkeys();
    EXPECT_TRUE(system.log.empty());
    EXPECT_FALSE(m.hotkeyBindings().hotkeysSuspended());
}

TEST_F(HotkeyBindingsTest, ShortcutConflictAnswersTheFirstOtherActionWithTheSameCombination) {
    const KeyCombo ctrlAltI("i", true, false, true, false);  // the sidebar's default
    const KeyCombo ctrlL("l", true, false, false, false);    // the recordings' default
    const struct {
        const char* label;
        std::map<std::string, KeyCombo> shortcuts;
        A asked;
        std::optional<A> conflict;
    } cases[] = {
        {"the defaults", {}, A::toggleRecording, std::nullopt},
        {"bound to a global default",
         {{"recordScreen", kCtrlAltR}},
         A::recordScreen,
         A::toggleRecording},
        {"the global asked back",
         {{"recordScreen", kCtrlAltR}},
         A::toggleRecording,
         A::recordScreen},
        {"two share it: the earlier",
         {{"recordings", ctrlAltI}, {"recordWindow", ctrlAltI}},
         A::toggleSidebar,
         A::recordWindow},
        {"another's default while it has no entry",
         {{"exportVideo", ctrlL}},
         A::exportVideo,
         A::recordings},
        {"that other rebound",
         {{"exportVideo", ctrlL}, {"recordings", kShiftSuperR}},
         A::exportVideo,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        saveShortcuts(c.shortcuts);
        EXPECT_EQ(start().hotkeyBindings().shortcutConflict(c.asked), c.conflict);
    }
}

TEST_F(HotkeyBindingsTest, StartUpNamesTheTakenCombinationsInForce) {
    const std::string tail =
        ", so that shortcut won't reach Mirvo. The tray icon and the File menu still work.";
    const struct {
        const char* label;
        std::map<std::string, KeyCombo> shortcuts;
        std::set<FakeHotkeySystem::Key> taken;
        std::optional<std::string> message;
    } cases[] = {
        {"rebound and taken",
         {{"toggleRecording", kShiftSuperR}},
         {FakeHotkeySystem::keyOf(kShiftSuperR)},
         "Another app already uses Shift+Super+R (record)" + tail},
        {"the default is free when rebound",
         {{"toggleRecording", kShiftSuperR}},
         {FakeHotkeySystem::keyOf(kCtrlAltR)},
         std::nullopt},
        // A key beyond the keyboard table is grabbed as it is (ß is keysym 0xdf), and named so.
        {"a key beyond the table names itself",
         {{"capturePanel", KeyCombo("ß", true, true, false, false)}},
         {FakeHotkeySystem::keyOf(kCtrlAltR),
          {0xdf, KeyCombo("ß", true, true, false, false).platformModifiers()}},
         "Another app already uses Ctrl+Alt+R (record) and Ctrl+Shift+ß (capture panel)" + tail},
        {"a key without a keysym names the key grabbed",
         {{"capturePanel", KeyCombo("home", true, true, false, false)}},
         {FakeHotkeySystem::keyOf(kCtrlAltR),
          FakeHotkeySystem::keyOf(KeyCombo("5", true, true, false, false))},
         "Another app already uses Ctrl+Alt+R (record) and Ctrl+Shift+5 (capture panel)" + tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        saveShortcuts(c.shortcuts);
        system.otherApps = c.taken;
        const auto message = start().status().errorMessage();
        EXPECT_EQ(message ? std::optional(message->toStdString()) : std::nullopt, c.message);
    }
}

// A Wayland session grabs no key at all; its hint already says why, and blaming another
// application would send the user looking for one.
TEST_F(HotkeyBindingsTest, AWaylandSessionBlamesNoOtherApplication) {
    AppModel& m = start(true);
    EXPECT_TRUE(system.held.empty());  // neither hot key was registered
    EXPECT_FALSE(m.status().errorMessage());
    EXPECT_TRUE(m.permissionMonitor().hint());
}

// The user learns of a taken combination when binding it, not only at the next start.
TEST_F(HotkeyBindingsTest, ARebindingNamesTheCombinationAnotherAppHolds) {
    const struct {
        const char* label;
        KeyCombo combo;
        std::optional<std::string> message;
    } cases[] = {
        {"taken", kShiftSuperR,
         "Another app already uses Shift+Super+R (record), so that shortcut won't reach Mirvo. "
         "The tray icon and the File menu still work."},
        {"free", KeyCombo("r", true, true, false, false), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        saveShortcuts({});
        system.otherApps.clear();
        AppModel& m = start();
        system.otherApps = {FakeHotkeySystem::keyOf(kShiftSuperR)};
        std::optional<QString> heard;
        QObject::connect(&m.settingsStore(), &SettingsStore::shortcutsChanged,
                         [&] { heard = m.status().errorMessage(); });
        m.hotkeyBindings().setCombo(c.combo, A::toggleRecording);
        EXPECT_EQ(system.press(c.combo), !c.message);
        const auto message = m.status().errorMessage();
        EXPECT_EQ(message ? std::optional(message->toStdString()) : std::nullopt, c.message);
        // The shortcuts' watchers hear of a rebinding once the hot keys have followed it.
        EXPECT_EQ(heard ? std::optional(heard->toStdString()) : std::nullopt, c.message);
    }
}

// Without a tray the user learns, before a take hides the window, how one stops: with the record
// hot key in force, or with the Stop button a take then always shows.
TEST_F(HotkeyBindingsTest, WithoutATrayTheMessageSaysHowATakeStops) {
    const std::string noTray =
        "This desktop has no system tray, so Mirvo shows no icon there: stop a recording with ";
    const struct {
        const char* label;
        bool tray;
        std::map<std::string, KeyCombo> shortcuts;
        std::set<FakeHotkeySystem::Key> taken;
        std::optional<std::string> message;
    } cases[] = {
        {"a tray, the keys free", true, {}, {}, std::nullopt},
        {"no tray", false, {}, {}, noTray + "Ctrl+Alt+R."},
        {"no tray, the record key rebound",
         false,
         {{"toggleRecording", kShiftSuperR}},
         {},
         noTray + "Shift+Super+R."},
        {"no tray, the record key taken",
         false,
         {},
         {FakeHotkeySystem::keyOf(kCtrlAltR)},
         "Another app already uses Ctrl+Alt+R (record), so that shortcut won't reach Mirvo. The "
         "File menu still works. " +
             noTray + "the Stop button that stays on the screen."},
        {"no tray, only the panel key taken",
         false,
         {},
         {FakeHotkeySystem::keyOf(KeyCombo("5", true, false, true, false))},
         "Another app already uses Ctrl+Alt+5 (capture panel), so that shortcut won't reach "
         "Mirvo. The File menu still works. " +
             noTray + "Ctrl+Alt+R."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        saveShortcuts(c.shortcuts);
        system.otherApps = c.taken;
        AppModel& m = start();
        m.hotkeyBindings().setTrayShown(c.tray);
        const auto message = m.status().errorMessage();
        EXPECT_EQ(message ? std::optional(message->toStdString()) : std::nullopt, c.message);
    }
}

// A tray that appears later takes its sentence away, but not a problem shown since.
TEST_F(HotkeyBindingsTest, ATrayThatComesTakesOnlyItsOwnSentenceAway) {
    saveShortcuts({});
    system.otherApps.clear();
    AppModel& m = start();
    m.hotkeyBindings().setTrayShown(false);
    ASSERT_TRUE(m.status().errorMessage());
    m.hotkeyBindings().setTrayShown(true);
    EXPECT_FALSE(m.status().errorMessage());
    m.hotkeyBindings().setTrayShown(false);
    m.status().setErrorMessage(QStringLiteral("Render failed: disk full"));
    m.hotkeyBindings().setTrayShown(true);
    EXPECT_EQ(m.status().errorMessage(), QStringLiteral("Render failed: disk full"));
}

TEST_F(HotkeyBindingsTest, APressAfterTheModelIsGoneDoesNothing) {
    start();
    const auto queued = system.held.at(FakeHotkeySystem::keyOf(kCtrlAltR));
    model.reset();
    EXPECT_TRUE(system.held.empty());
    queued();
    EXPECT_EQ(recordings, 0);
}

}  // namespace
}  // namespace mirvo::app
