// The capture panel on the offscreen platform, over a model with fake capture and fake take
// windows: where it opens, that there is only ever one, that each button closes it before the
// model hears of the button, and that the source switches flip their settings and leave it open.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/recording/AreaPick.h"
#include "app/model/tests/FakeClock.h"
#include "app/ui/capture/CaptureHUDController.h"
#include "app/ui/capture/FloatingPanel.h"
#include "app/ui/capture/tests/CaptureHUDModel.h"
#include "core/tests/ScopedEnv.h"
#include "core/tests/TempDir.h"

namespace mirvo::app {
namespace {

using Kind = AppModel::Phase::Kind;

TEST(CaptureHUDPlacement, CentredOnThePointersScreenAboveItsFreeBottom) {
    using Area = CaptureHUDController::ScreenArea;
    const QSize size(760, 90);
    const Area laptop{{0, 0, 1920, 1080}, {0, 0, 1920, 1050}};  // a 30-pixel bar at the bottom
    const struct {
        const char* label;
        std::vector<Area> screens;
        QPoint pointer;
        std::optional<std::size_t> primary;
        std::optional<QRect> frame;
    } cases[] = {
        {"one screen", {laptop}, {100, 100}, 0, QRect(580, 1050 - 140 - 90, 760, 90)},
        {"a screen without a free area given",
         {{{0, 0, 1920, 1080}, {}}},
         {5, 5},
         0,
         QRect(580, 1080 - 140 - 90, 760, 90)},
        {"pointer on the right screen",
         {laptop, {{1920, 0, 2560, 1440}, {1920, 0, 2560, 1440}}},
         {3000, 700},
         0,
         QRect(1920 + 900, 1440 - 140 - 90, 760, 90)},
        // The upper screen's bottom is 1024, not the desktop's: the panel stays on it.
        {"the upper of two stacked screens",
         {{{0, 1024, 1920, 1080}, {0, 1024, 1920, 1080}},
          {{300, 0, 1280, 1024}, {300, 0, 1280, 1024}}},
         {900, 500},
         0,
         QRect(300 + 260, 1024 - 140 - 90, 760, 90)},
        {"the lower of two stacked screens",
         {{{0, 1024, 1920, 1080}, {0, 1024, 1920, 1050}},
          {{300, 0, 1280, 1024}, {300, 0, 1280, 1024}}},
         {900, 1500},
         0,
         QRect(580, 2074 - 140 - 90, 760, 90)},
        {"the primary screen left of the origin",
         {{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
          {{-1280, 56, 1280, 1024}, {-1280, 56, 1280, 1024}}},
         {-600, 400},
         1,
         QRect(-1280 + 260, 1080 - 140 - 90, 760, 90)},
        {"pointer off every screen: the primary",
         {laptop, {{-1280, 56, 1280, 1024}, {-1280, 56, 1280, 1024}}},
         {5000, 5000},
         1,
         QRect(-1280 + 260, 1080 - 140 - 90, 760, 90)},
        {"pointer off every screen, no primary: the first",
         {laptop},
         {-50, -50},
         std::nullopt,
         QRect(580, 820, 760, 90)},
        // A dock on the left reaches under the centred panel: it moves right onto the free part.
        {"a dock beside a narrow screen",
         {{{0, 0, 1024, 768}, {200, 0, 824, 768}}},
         {10, 10},
         0,
         QRect(200, 768 - 140 - 90, 760, 90)},
        // Too short for the whole rise: the panel keeps its top on the screen.
        {"a short screen",
         {{{0, 0, 1024, 200}, {0, 0, 1024, 200}}},
         {10, 10},
         0,
         QRect(132, 0, 760, 90)},
        {"no screen", {}, {0, 0}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptureHUDController::frameFor(size, c.screens, c.pointer, c.primary), c.frame)
            << c.label;
}

// What the tests watch happen, each noted with whether the panel was still on the screen then.
struct HUDEvents {
    std::vector<std::string> seen;
    const CaptureHUDController* hud = nullptr;
    void note(const std::string& what) {
        const bool panelUp = hud && hud->panel() && hud->panel()->isVisible();
        seen.push_back(panelUp ? what + " under the panel" : what);
    }
};

// The application's windows and the area picker as the model asks for them; a pick is cancelled.
struct HUDFakePanels final : NoRecordingPanels {
    explicit HUDFakePanels(HUDEvents& events) : events(events) {}
    void hideApplication() override { events.note("hide application"); }
    void showApplication() override { events.note("show application"); }
    void pickArea(std::function<void(std::optional<QRectF>)> done) override {
        events.note("area picker");
        NoRecordingPanels::pickArea(std::move(done));
    }
    HUDEvents& events;
};

// A granted model whose phase, pickers and take windows the events note, and the panel's
// controller, whose main window is a note too.
class HUDRig {
  public:
    HUDRig() {
        model = testing::hudModel(clock, writer, dir.path(),
                                  std::make_unique<HUDFakePanels>(events), QRect(0, 0, 1920, 1080));
        events.hud = &hud;
        // The model says its phase also while it goes, when the pointer to it is already null.
        QObject::connect(&model->status(), &AppStatus::phaseChanged, [this, m = model.get()] {
            if (m->status().phase().kind == Kind::countingDown) events.note("countdown");
        });
        QObject::connect(&model->mainWindowState(), &MainWindowState::pendingWindowPickerChanged,
                         [this] { events.note("window picker"); });
        QObject::connect(&model->mainWindowState(),
                         &MainWindowState::pendingShotWindowPickerChanged,
                         [this] { events.note("screenshot window picker"); });
    }
    ~HUDRig() {
        hud.close();
        model.reset();
    }

    QAbstractButton* button(const char* name) const {
        if (!hud.panel()) return nullptr;
        return hud.panel()->findChild<QAbstractButton*>(QString::fromUtf8(name));
    }
    // The panels of all controllers still on the screen.
    static int panelsShown() {
        const QWidgetList all = QApplication::topLevelWidgets();
        return int(std::count_if(all.begin(), all.end(), [](const QWidget* window) {
            return window->isVisible() && window->windowTitle() == QStringLiteral("Capture");
        }));
    }

    mirvo::testing::TempDir dir;
    mirvo::testing::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    testing::FakeClock clock;
    FileWriter writer;
    HUDEvents events;
    CaptureHUDController hud{[this] { events.note("main window"); }};
    std::unique_ptr<AppModel> model;
};

// Every button takes the panel off the screen before the model hears of it; the Window buttons
// bring the main window forward before they ask for the picker.
TEST(CaptureHUD, EachButtonClosesThePanelThenActs) {
    const struct {
        const char* button;
        double wait;  // seconds on the model's clock after the click
        std::vector<std::string> seen;
    } cases[] = {
        {"Record Screen", 0, {"countdown", "hide application"}},
        {"Record Window", 0, {"main window", "window picker"}},
        {"Record Area", kAreaPickerDelay, {"hide application", "area picker", "show application"}},
        {"Screenshot Window", 0, {"main window", "screenshot window picker"}},
        {"Close", 0, {}},
        // The model's screenshot commands hide the application first, the panel already gone.
        {"Screenshot Screen", 0, {"hide application"}},
        {"Screenshot Area", 0, {"hide application"}},
        {"Scrolling Capture", 0, {"hide application"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        HUDRig rig;
        rig.hud.show(captureHUDParts(*rig.model));
        ASSERT_NE(rig.hud.panel(), nullptr);
        ASSERT_TRUE(rig.hud.panel()->isVisible());
        QAbstractButton* button = rig.button(c.button);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(rig.hud.panel(), nullptr);
        rig.clock.advance(c.wait);
        EXPECT_EQ(rig.events.seen, c.seen);
        for (const std::string& seen : rig.events.seen)
            EXPECT_EQ(seen.find("under the panel"), std::string::npos) << seen;
        EXPECT_EQ(HUDRig::panelsShown(), 0);
    }
}

// A switch flips its setting as a settings change (undoable) and leaves the panel open; the
// switch shows the setting, also when it changes elsewhere.
TEST(CaptureHUD, SourceSwitchesFlipTheirSettingAndKeepThePanel) {
    HUDRig rig;
    rig.hud.show(captureHUDParts(*rig.model));
    FloatingPanel* panel = rig.hud.panel();
    ASSERT_NE(panel, nullptr);
    const struct {
        const char* label;
        bool AppSettings::*setting;
    } sources[] = {{"Mic", &AppSettings::recordNarration},
                   {"Camera", &AppSettings::recordWebcam},
                   {"Audio", &AppSettings::recordSystemAudio}};
    for (const auto& source : sources) {
        SCOPED_TRACE(source.label);
        QAbstractButton* toggle = rig.button(source.label);
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->toolTip().toStdString(),
                  "Record the " + QString(source.label).toLower().toStdString() +
                      " with your next recording");
        EXPECT_FALSE(rig.model->settingsStore().settings().*source.setting);
        QTest::mouseClick(toggle, Qt::LeftButton);
        EXPECT_TRUE(rig.model->settingsStore().settings().*source.setting);
        EXPECT_TRUE(toggle->isChecked());
        EXPECT_EQ(rig.hud.panel(), panel);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(rig.model->editSession().undoManager().undoActionName(), "Settings");

        rig.model->editSession().undoManager().undo();
        EXPECT_FALSE(rig.model->settingsStore().settings().*source.setting);
        EXPECT_FALSE(toggle->isChecked()) << "the switch follows an undo";
        QTest::mouseClick(toggle, Qt::LeftButton);
        QTest::mouseClick(toggle, Qt::LeftButton);
        EXPECT_FALSE(rig.model->settingsStore().settings().*source.setting);
        EXPECT_FALSE(toggle->isChecked());
    }
    // Only the switches are checkable: they never close the panel, in any phase.
    rig.model->status().setPhase(AppModel::Phase::rendering(0.3));
    QTest::mouseClick(rig.button("Mic"), Qt::LeftButton);
    EXPECT_TRUE(rig.model->settingsStore().settings().recordNarration);
    EXPECT_EQ(rig.hud.panel(), panel);
    EXPECT_TRUE(rig.events.seen.empty());
}

// However it is asked, there is one panel; toggling closes what is open; a take closes it, a
// render does not.
TEST(CaptureHUD, OnePanelThatTogglesAndGoesWhenATakeBegins) {
    HUDRig rig;
    rig.hud.show(captureHUDParts(*rig.model));
    FloatingPanel* first = rig.hud.panel();
    rig.hud.show(captureHUDParts(*rig.model));
    EXPECT_EQ(rig.hud.panel(), first);
    EXPECT_EQ(HUDRig::panelsShown(), 1);

    rig.hud.toggle(captureHUDParts(*rig.model));
    EXPECT_EQ(rig.hud.panel(), nullptr);
    EXPECT_EQ(HUDRig::panelsShown(), 0);
    rig.hud.toggle(captureHUDParts(*rig.model));
    ASSERT_NE(rig.hud.panel(), nullptr);
    EXPECT_EQ(HUDRig::panelsShown(), 1);

    for (const AppModel::Phase phase :
         {AppModel::Phase::rendering(0.5), AppModel::Phase{Kind::exportingGIF}, AppModel::Phase{}})
        rig.model->status().setPhase(phase);
    EXPECT_NE(rig.hud.panel(), nullptr) << "only a take closes it";
    rig.model->status().setPhase({Kind::countingDown});
    EXPECT_EQ(rig.hud.panel(), nullptr);
    EXPECT_EQ(HUDRig::panelsShown(), 0);
    // A take under way does not keep it from opening again.
    rig.hud.toggle(captureHUDParts(*rig.model));
    EXPECT_EQ(HUDRig::panelsShown(), 1);
    rig.model->status().setPhase({Kind::recording});
    EXPECT_EQ(HUDRig::panelsShown(), 0);
}

// A floating tool that never takes the focus, as large as its row, the row in the order of the
// groups with their titles.
TEST(CaptureHUD, PanelHoldsTheWholeRowWithoutTakingTheFocus) {
    HUDRig rig;
    rig.hud.show(captureHUDParts(*rig.model));
    FloatingPanel* panel = rig.hud.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowType(), Qt::Tool);
    EXPECT_TRUE(panel->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(panel->mask().contains(QPoint(0, 0))) << "no compositor: the corners are cut";

    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* button : panel->findChildren<QAbstractButton*>()) {
        const QRect where(button->mapTo(panel, QPoint(0, 0)), button->size());
        EXPECT_TRUE(QRect(panel->rect()).adjusted(20, 12, -20, -12).contains(where))
            << button->objectName().toStdString() << " inside the padding";
        buttons.push_back(button);
    }
    const auto left = [panel](const QWidget* widget) { return widget->mapTo(panel, QPoint()).x(); };
    std::sort(buttons.begin(), buttons.end(),
              [&](const QWidget* a, const QWidget* b) { return left(a) < left(b); });
    QStringList order;
    for (const QAbstractButton* button : buttons) order << button->objectName();
    EXPECT_EQ(order, (QStringList{"Record Screen", "Record Window", "Record Area",
                                  "Screenshot Screen", "Screenshot Window", "Screenshot Area",
                                  "Scrolling Capture", "Mic", "Camera", "Audio", "Close"}));
    EXPECT_EQ(buttons.front()->size(), QSize(52, 44));
    EXPECT_EQ(buttons.back()->size(), QSize(30, 30));
    // 576 of groups, 30 of the close button, 6 gaps of 18, 40 of padding and the dividers.
    EXPECT_GE(panel->width(), 576 + 30 + 108 + 40 + 3);

    std::vector<QLabel*> titles;
    for (QLabel* label : panel->findChildren<QLabel*>()) titles.push_back(label);
    std::sort(titles.begin(), titles.end(),
              [&](const QWidget* a, const QWidget* b) { return left(a) < left(b); });
    QStringList texts;
    for (const QLabel* title : titles) texts << title->text();
    EXPECT_EQ(texts, (QStringList{"Record", "Screenshot", "With"}));
}

}  // namespace
}  // namespace mirvo::app
