// The settings window over a model whose grants the test sets and devices from a fake source: the
// permission rows and what "Grant…" says, the update switch and its note, the storage line, the
// countdown and the device pickers through plugging and unplugging, the window's tabs and the
// menu command that opens it.
#include "app/model/system/WorkPool.h"
#include "app/ui/settings/SettingsWindow.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThreadPool>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/recording/CaptureDeviceList.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/ProbedModel.h"
#include "app/model/tests/TestBundles.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/PaneForm.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/main/MainMenus.h"
#include "core/tests/ScopedEnv.h"
#include "core/tests/TempDir.h"
#include "platform/FakePermissionProbe.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using platform::CaptureDevice;

// Devices the test plugs in and out; counts the scans.
struct SettingsFakeDevices final : platform::DeviceSource {
    std::vector<CaptureDevice> mics, cams;
    int scans = 0;
    std::vector<CaptureDevice> microphones() override {
        ++scans;
        return mics;
    }
    std::vector<CaptureDevice> cameras() override { return cams; }
    void watch(std::function<void(platform::DeviceKind)>) override {}
};

class SettingsWindowTest : public ::testing::Test {
  protected:
    SettingsWindowTest() {
        fs::create_directories(sessions);
        model = testing::probedModel(clock, writer, dir.path(), sessions, probe);
    }
    ~SettingsWindowTest() override {
        window.reset();
        model.reset();
        workPool()->waitForDone();
    }

    SettingsWindow::Services services() {
        SettingsWindow::Services made;
        made.general.build = BuildInfo::current();
        made.general.build->webHost = QStringLiteral("mirvo.example");
        made.general.openUrl = [this](const QUrl& url) { opened.push_back(url); };
        made.general.enableAccessibility = [this] { return accessibilityFailure; };
        made.general.relaunch = [] { return std::optional<QString>(QStringLiteral("no exec")); };
        made.recording.devices = [this] {
            auto source = std::make_unique<SettingsFakeDevices>();
            source->mics = plugged.mics;
            source->cams = plugged.cams;
            devices = source.get();
            return source;
        };
        return made;
    }
    void open(SettingsWindow::Services with) {
        window = std::make_unique<SettingsWindow>(*model, std::move(with));
        window->show();
    }
    void open() { open(services()); }
    void showTab(int index) { window->tabs()->setCurrentIndex(index); }
    // What a device plugged in or removed makes the list do.
    void rescan() { child<RecordingPane>("RecordingPane")->devices()->refresh(); }

    template <class T>
    T* child(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QWidget* row(const char* grant) const {
        return child<QWidget>((std::string(grant) + "Row").c_str());
    }
    QPushButton* grantButton(const char* grant) const {
        return child<QPushButton>((std::string(grant) + "Button").c_str());
    }
    QString answer() const {
        QLabel* label = child<QLabel>("permissionAnswer");
        return label->isVisibleTo(window.get()) ? label->text() : QString();
    }
    void grant(bool screen, bool input, bool accessibility, bool mic, bool cam) {
        probe->screen = screen;
        probe->input = input;
        probe->accessible = accessibility;
        probe->mic = mic;
        probe->cam = cam;
        testing::pollPermissions(*model);
    }
    static QStringList rows(const QComboBox* combo) {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
        return texts;
    }
    static QStringList ids(const QComboBox* combo) {
        QStringList data;
        for (int i = 0; i < combo->count(); ++i) data << combo->itemData(i).toString();
        return data;
    }
    static void choose(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    mirvo::testing::TempDir dir;
    const mirvo::testing::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    const mirvo::testing::ScopedEnv home{"HOME", dir.path().string()};
    fs::path sessions = dir.path() / "Videos" / "Mirvo";
    testing::FakeClock clock;
    FileWriter writer;
    platform::FakePermissionProbe* probe = nullptr;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SettingsWindow> window;
    std::vector<QUrl> opened;
    std::optional<QString> accessibilityFailure;
    SettingsFakeDevices plugged;             // what a new source starts with
    SettingsFakeDevices* devices = nullptr;  // the source the window made
};

TEST_F(SettingsWindowTest, ThreeTabsAtAFixedSizeWhicheverIsShown) {
    open();
    QTabWidget* tabs = window->tabs();
    ASSERT_EQ(tabs->count(), 3);
    const char* titles[] = {"General", "Recording", "Shortcuts"};
    const char* panes[] = {"GeneralPane", "RecordingPane", "ShortcutsPane"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tabs->tabText(i), QString::fromLatin1(titles[i]));
        EXPECT_FALSE(tabs->tabIcon(i).isNull()) << titles[i];
        EXPECT_EQ(tabs->widget(i)->objectName(), QString::fromLatin1(panes[i]));
        showTab(i);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->size(), QSize(640, 600)) << titles[i];
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
    }
}

// Granted rows say so with a green check and offer nothing; a missing row offers "Grant…" under
// an orange dashed circle when recording needs it and a grey one when it does not.
TEST_F(SettingsWindowTest, PermissionRowsFollowTheGrants) {
    open();
    const QColor orange(255, 159, 10);
    const struct {
        const char* grant;
        bool optional;
    } grants[] = {{"screen", false},
                  {"input", false},
                  {"accessibility", false},
                  {"microphone", true},
                  {"camera", true}};
    for (const bool granted : {true, false, true}) {
        grant(granted, granted, granted, granted, granted);
        for (const auto& g : grants) {
            SCOPED_TRACE(::testing::Message() << g.grant << (granted ? " granted" : " missing"));
            QWidget* line = row(g.grant);
            ASSERT_NE(line, nullptr);
            auto* status = line->findChild<QLabel*>(QStringLiteral("status"));
            auto* label = line->findChild<QLabel*>(QStringLiteral("granted"));
            EXPECT_EQ(label->isVisibleTo(window.get()), granted);
            EXPECT_EQ(label->text(), QStringLiteral("Granted"));
            EXPECT_EQ(grantButton(g.grant)->isVisibleTo(window.get()), !granted);
            EXPECT_EQ(grantButton(g.grant)->text(), QStringLiteral("Grant…"));
            const QColor tint = granted      ? theme::doneGreen()
                                : g.optional ? theme::secondaryText()
                                             : orange;
            const QPixmap expected = IconSet::pixmap(
                granted ? IconSet::Symbol::checkmarkCircleFill : IconSet::Symbol::circleDashed,
                QSize(18, 18), status->devicePixelRatioF(), tint);
            EXPECT_EQ(status->pixmap().toImage(), expected.toImage());
        }
        // The closing row stays whatever the grants.
        EXPECT_TRUE(child<QPushButton>("relaunchButton")->isVisibleTo(window.get()));
    }
}

// Each "Grant…" says in words what the user can do, asks the model where it has something to
// ask, and the words go once the grant is there.
TEST_F(SettingsWindowTest, GrantSaysWhatToDoUntilTheGrantArrives) {
    open();
    accessibilityFailure = QStringLiteral("no accessibility bus");
    const struct {
        const char* grant;
        bool platform::FakePermissionProbe::*fact;
        QString said;
    } cases[] = {
        {"screen", &platform::FakePermissionProbe::screen, PermissionMonitor::kWaylandHint},
        {"input", &platform::FakePermissionProbe::input, PermissionMonitor::kInputHint},
        {"accessibility", &platform::FakePermissionProbe::accessible,
         QStringLiteral("Could not switch accessibility on: no accessibility bus")},
        {"microphone", &platform::FakePermissionProbe::mic, PermissionMonitor::kMicrophoneHint},
        {"camera", &platform::FakePermissionProbe::cam, PermissionMonitor::kCameraHint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grant);
        grant(false, false, false, false, false);
        QTest::mouseClick(grantButton(c.grant), Qt::LeftButton);
        EXPECT_EQ(answer(), c.said);
        // The microphone's and camera's requests look again on a later pass, and tell the
        // model the same.
        ASSERT_TRUE(
            mirvo::testing::waitUntil([&] { return !model->permissionMonitor().probing(); }));
        EXPECT_EQ(answer(), c.said);
        probe->*c.fact = true;
        testing::pollPermissions(*model);
        EXPECT_EQ(answer(), QString());
        EXPECT_FALSE(grantButton(c.grant)->isVisibleTo(window.get()));
    }
    EXPECT_EQ(model->permissionMonitor().hint(), std::nullopt);

    // Switched on: the row turns green on the poll after the toolkits see it.
    accessibilityFailure.reset();
    grant(true, true, false, true, true);
    QTest::mouseClick(grantButton("accessibility"), Qt::LeftButton);
    EXPECT_TRUE(answer().startsWith(QStringLiteral("Accessibility is switched on.")));
    // A grant other than the one spoken of keeps the words.
    grant(false, true, false, true, true);
    EXPECT_FALSE(answer().isEmpty());

    QTest::mouseClick(child<QPushButton>("relaunchButton"), Qt::LeftButton);
    EXPECT_EQ(answer(), QStringLiteral("Could not relaunch Mirvo: no exec"));
}

TEST_F(SettingsWindowTest, WeeklySwitchWritesTheSettingAndSwapsTheNote) {
    open();
    EXPECT_EQ(child<QLabel>("version")->text(), model->updateChecker().appVersion());
    auto* weekly = child<ToggleSwitch>("autoCheckUpdates");
    auto* note = child<QLabel>("updateNote");
    ASSERT_FALSE(model->settingsStore().settings().autoCheckUpdates);
    const QString off = QStringLiteral(
        "Off: checking is manual and fetches one version file from mirvo.example. (The only "
        "other network feature is online music search — also only when you use it.)");
    const QString on = QStringLiteral(
        "Once a week at launch, Mirvo fetches one version file from mirvo.example — nothing "
        "about you goes with it. (The only other network feature is online music search, only "
        "when you use it.)");
    EXPECT_EQ(note->text(), off);
    QTest::mouseClick(weekly, Qt::LeftButton);
    EXPECT_TRUE(model->settingsStore().settings().autoCheckUpdates);
    EXPECT_EQ(note->text(), on);
    // From elsewhere (undo) too.
    model->editSession().undoManager().undo();
    EXPECT_FALSE(weekly->isChecked());
    EXPECT_EQ(note->text(), off);

    // The model's check, with the switch either way; this model's build names no host.
    QTest::mouseClick(child<QPushButton>("checkForUpdates"), Qt::LeftButton);
    EXPECT_EQ(model->status().toast(), QStringLiteral("Update check failed — try again later"));
}

TEST_F(SettingsWindowTest, UpdateNoteOfABuildWithoutAHostNamesNone) {
    SettingsWindow::Services without = services();
    without.general.build->webHost.clear();
    open(std::move(without));
    EXPECT_FALSE(child<QLabel>("updateNote")->text().contains(QStringLiteral("from .")));
    EXPECT_TRUE(child<QLabel>("updateNote")->text().contains(QStringLiteral("no update server")));
}

TEST_F(SettingsWindowTest, StorageCountsTheRecordingsOfTheRealFolder) {
    open();
    auto* count = child<QLabel>("recordingsCount");
    EXPECT_EQ(count->text(), QStringLiteral("0 in ~/Videos/Mirvo"));
    testing::makeBundle(sessions, "A.mirvo", testing::meta("A"));
    testing::makeBundle(sessions, "B.mirvo", testing::meta("B"));
    testing::rescanLibrary(*model);
    EXPECT_EQ(count->text(), QStringLiteral("2 in ~/Videos/Mirvo"));
    QTest::mouseClick(child<QPushButton>("openFolder"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(fs::path(opened.front().toLocalFile().toStdString()), sessions);
}

TEST_F(SettingsWindowTest, CountdownPickerShowsAndWritesTheSeconds) {
    open();
    auto* countdown = child<QComboBox>("countdown");
    EXPECT_EQ(rows(countdown), (QStringList{"Off", "3 seconds", "5 seconds", "10 seconds"}));
    const struct {
        int stored;
        int row;  // -1: none
    } shown[] = {{3, 1}, {0, 0}, {5, 2}, {10, 3}, {7, -1}, {-1, -1}};
    for (const auto& c : shown) {
        AppSettings settings = model->settingsStore().settings();
        settings.countdownSeconds = c.stored;
        model->settingsStore().setSettings(settings);
        EXPECT_EQ(countdown->currentIndex(), c.row) << c.stored;
    }
    const int written[] = {0, 3, 5, 10};
    for (int i = 0; i < 4; ++i) {
        choose(countdown, i);
        EXPECT_EQ(model->settingsStore().settings().countdownSeconds, written[i]);
    }
}

TEST_F(SettingsWindowTest, CountdownNoteNamesTheRecordKeysAsBound) {
    open();
    auto* note = child<QLabel>("countdownNote");
    EXPECT_EQ(note->text(), QStringLiteral("Time to get your hands in place after you press "
                                           "record. Ctrl+Alt+R or the panel's button cancels."));
    model->hotkeyBindings().setCombo(KeyCombo("t", true, true, false, false),
                                     ShortcutAction::toggleRecording);
    EXPECT_TRUE(note->text().contains(QStringLiteral(" Ctrl+Shift+T or the panel's")));
    model->hotkeyBindings().setCombo(KeyCombo("\u00fc", true, false, true, false),
                                     ShortcutAction::toggleRecording);
    EXPECT_TRUE(note->text().contains(QStringLiteral(" Ctrl+Alt+\u00dc or the panel's")))
        << note->text().toStdString();
}

// Each picker: the system default, then every device by name even when two share one, then the
// stored device while it is unplugged, which stays chosen until it comes back.
TEST_F(SettingsWindowTest, DevicePickersFollowPluggingAndKeepTheChoice) {
    plugged.mics = {{"alsa_input.usb-a", "USB Microphone"}, {"alsa_input.usb-b", "USB Microphone"}};
    plugged.cams = {{"/dev/v4l/by-id/usb-cam-a", "Webcam"}, {"/dev/v4l/by-id/usb-cam-b", "Webcam"}};
    open();
    EXPECT_EQ(devices, nullptr);  // not made until the Recording tab is first shown
    showTab(1);
    ASSERT_NE(devices, nullptr);
    const struct {
        const char* picker;
        std::vector<CaptureDevice> SettingsFakeDevices::*list;
        std::string AppSettings::*field;
        QString unplugged;
        QString name;
    } pickers[] = {
        {"microphone", &SettingsFakeDevices::mics, &AppSettings::microphoneID,
         QStringLiteral("Unplugged microphone"), QStringLiteral("USB Microphone")},
        {"camera", &SettingsFakeDevices::cams, &AppSettings::cameraID,
         QStringLiteral("Unplugged camera"), QStringLiteral("Webcam")},
    };
    for (const auto& p : pickers) {
        SCOPED_TRACE(p.picker);
        auto* combo = child<QComboBox>(p.picker);
        const std::vector<CaptureDevice> all = devices->*p.list;
        const QString a = QString::fromStdString(all[0].uniqueID);
        const QString b = QString::fromStdString(all[1].uniqueID);
        EXPECT_EQ(rows(combo), (QStringList{"System default", p.name, p.name}));
        EXPECT_EQ(ids(combo), (QStringList{"", a, b}));
        EXPECT_EQ(combo->currentIndex(), 0);

        choose(combo, 2);
        EXPECT_EQ(model->settingsStore().settings().*p.field, all[1].uniqueID);
        EXPECT_EQ(combo->itemData(2, Qt::ToolTipRole).toString(), b);
        // Another setting changing leaves the rows (and a list the user has open) alone.
        int removed = 0;
        const auto counting = QObject::connect(combo->model(), &QAbstractItemModel::rowsRemoved,
                                               [&removed] { ++removed; });
        AppSettings other = model->settingsStore().settings();
        other.countdownSeconds = 5;
        model->settingsStore().setSettings(other);
        QObject::disconnect(counting);
        EXPECT_EQ(removed, 0);
        EXPECT_EQ(combo->currentIndex(), 2);

        (devices->*p.list).pop_back();
        rescan();
        EXPECT_EQ(rows(combo), (QStringList{"System default", p.name, p.unplugged}));
        EXPECT_EQ(combo->currentIndex(), 2);
        EXPECT_EQ(model->settingsStore().settings().*p.field, all[1].uniqueID);

        devices->*p.list = all;
        rescan();
        EXPECT_EQ(rows(combo), (QStringList{"System default", p.name, p.name}));
        EXPECT_EQ(combo->currentIndex(), 2);

        choose(combo, 0);
        EXPECT_EQ(model->settingsStore().settings().*p.field, "");
    }

    // Shown again, the pane keeps the list it made, which its watch keeps current: no scan.
    const int scans = devices->scans;
    SettingsFakeDevices* made = devices;
    window->hide();
    window->show();
    EXPECT_EQ(devices, made);
    EXPECT_EQ(devices->scans, scans);
}

// A stored device not plugged in when the pane opens is there, chosen, before any scan.
TEST_F(SettingsWindowTest, StoredDeviceMissingAtOpeningIsShownUnplugged) {
    AppSettings settings = model->settingsStore().settings();
    settings.microphoneID = "alsa_input.gone";
    model->settingsStore().setSettings(settings);
    open();
    auto* combo = child<QComboBox>("microphone");
    EXPECT_EQ(rows(combo), (QStringList{"System default", "Unplugged microphone"}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Unplugged microphone"));
    EXPECT_EQ(rows(child<QComboBox>("camera")), (QStringList{"System default"}));
}

// "Preferences…" in the Edit menu, on Ctrl+, , shows the one settings window and raises it again
// after it was closed.
TEST_F(SettingsWindowTest, PreferencesShowsTheOneWindow) {
    QMainWindow main;
    MainMenus::Options options;
    options.settings = services();
    new MainMenus(*model, main, std::move(options));
    main.show();
    auto* preferences = main.findChild<QAction*>(QStringLiteral("preferences"));
    ASSERT_NE(preferences, nullptr);
    EXPECT_EQ(preferences->menuRole(), QAction::PreferencesRole);
    EXPECT_EQ(preferences->shortcut(), QKeySequence(Qt::ControlModifier | Qt::Key_Comma));
    QMenu* edit = nullptr;
    for (QAction* menu : main.menuBar()->actions())
        if (menu->text() == QStringLiteral("&Edit")) edit = menu->menu();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->actions().contains(preferences));

    preferences->trigger();
    preferences->trigger();
    const auto windows = main.findChildren<SettingsWindow*>();
    ASSERT_EQ(windows.size(), 1);
    SettingsWindow* shown = windows.front();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->isWindow());
    shown->close();
    EXPECT_FALSE(shown->isVisible());
    preferences->trigger();
    EXPECT_EQ(main.findChildren<SettingsWindow*>(), QList<SettingsWindow*>{shown});
    EXPECT_TRUE(shown->isVisible());
}

}  // namespace
}  // namespace mirvo::app
