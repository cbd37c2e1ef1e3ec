// The Recording pane's hooks block over a real hooks folder in a temporary XDG_CONFIG_HOME: shown
// only while muting is on, listed when it comes into view and by "Check", green only when both
// typed names are listed exactly, and its buttons writing the default hooks and opening the
// folder.
#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <QTabWidget>
#include "app/model/AppModel.h"
#include "app/model/capture/FocusHooks.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeClock.h"
#include "app/ui/kit/PaneForm.h"
#include "app/ui/settings/RecordingPane.h"
#include "app/ui/settings/SettingsWindow.h"
#include "core/tests/ScopedEnv.h"
#include "core/tests/TempDir.h"
#include "platform/FakePermissionProbe.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

// The real folder, counting its listings.
struct CountedHooks final : FocusShortcuts {
    void run(const std::string& name) override { hooks.run(name); }
    std::set<std::string> installed() const override {
        ++listings;
        return hooks.installed();
    }
    fs::path folder() const override { return hooks.folder(); }
    void installDefaults(const std::string& on, const std::string& off) override {
        hooks.installDefaults(on, off);
    }
    FocusHooks hooks;
    mutable int listings = 0;
};

struct NoHookDevices final : platform::DeviceSource {
    std::vector<platform::CaptureDevice> microphones() override { return {}; }
    std::vector<platform::CaptureDevice> cameras() override { return {}; }
    void watch(std::function<void(platform::DeviceKind)>) override {}
};

class RecordingPaneHooksTest : public ::testing::Test {
  protected:
    RecordingPaneHooksTest() {
        auto counted = std::make_unique<CountedHooks>();
        hooks = counted.get();
        AppServices services{clock,
                             writer,
                             std::make_unique<UserDefaults>(
                                 QString::fromStdString((dir.path() / "M.conf").string())),
                             nullptr,
                             nullptr,
                             nullptr};
        services.permissionProbe = std::make_unique<platform::FakePermissionProbe>();
        services.focusShortcuts = std::move(counted);
        model = std::make_unique<AppModel>(std::move(services), dir.path() / "sessions");
        RecordingPane::Services paneServices;
        paneServices.devices = [] { return std::make_unique<NoHookDevices>(); };
        paneServices.openUrl = [this](const QUrl& url) { opened.push_back(url); };
        pane = std::make_unique<RecordingPane>(model->settingsStore(), model->captureTools(),
                                               std::move(paneServices));
        pane->resize(640, 600);
    }
    ~RecordingPaneHooksTest() override {
        pane.reset();
        model.reset();
        workPool()->waitForDone();
    }

    template <class T>
    T* child(const char* name) const {
        T* found = pane->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    bool blockShown() const {
        for (const char* name : {"focusOn", "focusOff", "focusStatus"})
            if (child<QWidget>(name)->isVisibleTo(pane.get())) return true;
        return false;
    }
    bool green() const {
        return child<QLabel>("hookSymbol")->accessibleName() == QStringLiteral("Found");
    }
    std::string note() const { return child<QLabel>("hookNote")->text().toStdString(); }
    void setMuting(bool on) {
        auto* mute = child<ToggleSwitch>("muteNotifications");
        if (mute->isChecked() != on) QTest::mouseClick(mute, Qt::LeftButton);
        ASSERT_EQ(model->settingsStore().settings().muteNotifications, on);
    }
    void type(const char* field, const QString& text) {
        auto* edit = child<QLineEdit>(field);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    void click(const char* button) {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    }
    void hook(const std::string& name) const {
        fs::create_directories(folder);
        std::ofstream(folder / name) << "#!/bin/sh\n";
        fs::permissions(folder / name, fs::perms(0755));
    }

    mirvo::testing::TempDir dir;
    const mirvo::testing::ScopedEnv home{"HOME", dir.path().string()};
    const mirvo::testing::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / ".config").string()};
    const mirvo::testing::ScopedEnv data{"XDG_DATA_HOME", (dir.path() / "data").string()};
    const fs::path folder = dir.path() / ".config" / "Mirvo" / "hooks";
    testing::FakeClock clock;
    FileWriter writer;
    CountedHooks* hooks = nullptr;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<RecordingPane> pane;
    std::vector<QUrl> opened;
};

TEST_F(RecordingPaneHooksTest, ShownAndListedOnlyWhileMuting) {
    pane->show();
    EXPECT_FALSE(blockShown());
    EXPECT_EQ(hooks->listings, 0) << "muting off lists nothing";

    setMuting(true);
    EXPECT_TRUE(blockShown());
    EXPECT_EQ(hooks->listings, 1) << "coming into view lists once";
    // Showing the pane again with muting on lists again.
    pane->hide();
    pane->show();
    EXPECT_EQ(hooks->listings, 2);

    setMuting(false);
    EXPECT_FALSE(blockShown());
    pane->hide();
    pane->show();
    EXPECT_EQ(hooks->listings, 2);
}

TEST_F(RecordingPaneHooksTest, GreenOnlyWhenBothTypedNamesAreListedExactly) {
    for (const char* name : {"Mirvo Focus On", "Mirvo Focus Off", "Quiet"}) hook(name);
    pane->show();
    setMuting(true);
    ASSERT_TRUE(green());
    EXPECT_EQ(note(),
              "Both hooks found. Recording turns Do Not Disturb on; stopping turns it off.");

    struct Case {
        QString on, off;
        bool green;
    };
    const Case cases[] = {
        {QStringLiteral("Quiet"), QStringLiteral("Mirvo Focus Off"), true},
        {QStringLiteral("Mirvo Focus On "), QStringLiteral("Mirvo Focus Off"), false},
        {QStringLiteral("Mirvo Focus On"), QStringLiteral(" Mirvo Focus Off"), false},
        {QStringLiteral("mirvo focus on"), QStringLiteral("Mirvo Focus Off"), false},
        {QStringLiteral("Mirvo Focus On"), QStringLiteral("Missing"), false},
        {QStringLiteral("Mirvo Focus On"), QStringLiteral("Mirvo Focus Off"), true},
    };
    for (const Case& c : cases) {
        type("focusOn", c.on);
        type("focusOff", c.off);
        EXPECT_EQ(model->settingsStore().settings().focusOnShortcut, c.on.toStdString());
        EXPECT_EQ(green(), c.green) << c.on.toStdString() << " / " << c.off.toStdString();
    }
    EXPECT_EQ(hooks->listings, 1) << "typing checks against the last listing";

    // A hook made after the listing is found only once "Check" lists again.
    hook("Late");
    type("focusOff", QStringLiteral("Late"));
    EXPECT_FALSE(green());
    EXPECT_EQ(note(),
              "Put two executable programs in ~/.config/Mirvo/hooks, named \u201CMirvo Focus "
              "On\u201D and \u201CLate\u201D: the first turns Do Not Disturb on, the second "
              "turns it off.");
    click("checkHooks");
    EXPECT_EQ(hooks->listings, 2);
    EXPECT_TRUE(green());
}

TEST_F(RecordingPaneHooksTest, InstallDefaultHooksMakesBothAndTurnsGreen) {
    hook("Mirvo Focus On");  // the user's own stays
    pane->show();
    setMuting(true);
    EXPECT_FALSE(green());
    click("installHooks");
    EXPECT_TRUE(green());
    std::ifstream mine(folder / "Mirvo Focus On");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mine), {}), "#!/bin/sh\n");
    EXPECT_EQ(fs::status(folder / "Mirvo Focus Off").permissions(), fs::perms(0755));
}

// In the settings window the two-line instruction turning into the one-line "found" note gives
// its room back without squeezing the buttons under it.
TEST_F(RecordingPaneHooksTest, ShorterNoteLeavesTheButtonsWhole) {
    SettingsWindow::Services services;
    services.recording.devices = [] { return std::make_unique<NoHookDevices>(); };
    AppSettings muted = model->settingsStore().settings();
    muted.muteNotifications = true;
    model->settingsStore().setSettings(muted);
    SettingsWindow window(*model, std::move(services));
    window.show();
    window.tabs()->setCurrentIndex(1);
    QTest::qWait(50);
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("installHooks")),
                      Qt::LeftButton);
    QTest::qWait(50);
    for (const char* name : {"installHooks", "openHooks", "checkHooks"}) {
        auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_GE(button->height(), button->sizeHint().height()) << name;
    }
}

TEST_F(RecordingPaneHooksTest, OpenHooksFolderMakesItFirst) {
    pane->show();
    setMuting(true);
    ASSERT_FALSE(fs::exists(folder));
    click("openHooks");
    EXPECT_TRUE(fs::is_directory(folder));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

}  // namespace
}  // namespace mirvo::app
