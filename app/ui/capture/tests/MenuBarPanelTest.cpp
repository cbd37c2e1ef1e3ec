// The tray's panel on the offscreen platform: its rows by phase, the grants that gate recording,
// the countdown and elapsed texts, the hot keys it names, and that every row closes the panel
// before it acts.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/capture/MenuBarPanel.h"
#include "app/ui/capture/TrayIcon.h"
#include "app/ui/capture/tests/TrayTestModel.h"

namespace mirvo::app {
namespace {

using Kind = AppModel::Phase::Kind;

TEST(MenuBarPanel, ElapsedTextCountsWholeSecondsWithoutWrappingTheMinutes) {
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const struct {
        std::optional<QDateTime> started;
        qint64 ms;  // after the start
        const char* text;
    } cases[] = {
        {std::nullopt, 0, "Recording · 0:00"}, {start, 0, "Recording · 0:00"},
        {start, 999, "Recording · 0:00"},      {start, 59'999, "Recording · 0:59"},
        {start, 60'000, "Recording · 1:00"},   {start, (75 * 60 + 5) * 1000, "Recording · 75:05"},
        {start, -3'000, "Recording · 0:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuBarPanel::elapsedText(c.started, start.addMSecs(c.ms)), QString(c.text))
            << c.ms << " ms";
}

// A panel below the icon where there is room, above it where there is not, centred on it and
// kept on the screen.
TEST(TrayIcon, PanelSitsAtTheIconAndStaysOnTheScreen) {
    const QSize panel(330, 400);
    const QRect screen(0, 0, 1600, 870);  // a bar below it
    const struct {
        const char* label;
        QRect icon;
        QPoint expected;
    } cases[] = {
        {"icon in a bottom bar", {1426, 874, 22, 22}, {1270, 870 - 400}},
        {"icon in a top bar, mid screen", {790, 4, 22, 22}, {636, 30}},
        {"at the left edge", {2, 4, 22, 22}, {0, 30}},
        {"the pointer near the bottom right", {1590, 860, 1, 1}, {1270, 456}},
        {"a second screen's icon", {1700, 874, 22, 22}, {1270, 470}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrayIcon::panelPosition(panel, c.icon, screen), c.expected) << c.label;
}

class MenuBarPanelTest : public ::testing::Test {
  protected:
    MenuBarPanelTest() {
        panel.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }

    QAbstractButton* button(const char* name) const {
        return panel.findChild<QAbstractButton*>(QString::fromLatin1(name));
    }
    QString label(const char* row, const char* part) const {
        return button(row)->findChild<QLabel*>(QString::fromLatin1(part))->text();
    }
    bool shows(const char* name) const {
        QWidget* widget = panel.findChild<QWidget*>(QString::fromLatin1(name));
        return widget && widget->isVisible();
    }

    testing::TrayTestModel t;
    AppModel& model = *t.model;
    int panelToggles = 0, opens = 0;
    MenuBarPanel panel{model.status(),
                       model.settingsStore(),
                       model.takes(),
                       model.captureTools(),
                       model.permissionMonitor(),
                       {.toggleCapturePanel = [this] { acted("capture panel", panelToggles); },
                        .openApplication = [this] { acted("open", opens); }}};
    // Whether the panel was still open when something acted.
    std::vector<std::string> actedWhileOpen;

  private:
    void acted(const char* what, int& count) {
        ++count;
        if (panel.isVisible()) actedWhileOpen.push_back(what);
    }
};

TEST_F(MenuBarPanelTest, RowsFollowThePhase) {
    const std::vector<const char*> parts = {"recordRow",    "capturePanelRow", "countdownRow",
                                            "recordingRow", "smallActions",    "openMirvo",
                                            "quit"};
    const struct {
        AppModel::Phase phase;
        std::vector<const char*> shown;
    } cases[] = {
        {{Kind::idle}, {"recordRow", "capturePanelRow", "smallActions", "openMirvo", "quit"}},
        {AppModel::Phase::rendering(0.4), {"recordRow", "capturePanelRow", "openMirvo", "quit"}},
        {{Kind::exportingGIF}, {"recordRow", "capturePanelRow", "openMirvo", "quit"}},
        {{Kind::countingDown}, {"countdownRow", "openMirvo", "quit"}},
        {{Kind::recording}, {"recordingRow", "openMirvo", "quit"}},
    };
    for (const auto& c : cases) {
        model.status().setPhase(c.phase);
        for (const char* part : parts) {
            const bool expected =
                std::find_if(c.shown.begin(), c.shown.end(), [part](const char* shown) {
                    return std::string(shown) == part;
                }) != c.shown.end();
            EXPECT_EQ(shows(part), expected) << part << " in phase " << int(c.phase.kind);
        }
        // The content decides the height; the width stays.
        EXPECT_EQ(panel.width(), MenuBarPanel::kWidth);
        EXPECT_EQ(panel.height(), panel.sizeHint().height());
    }
    EXPECT_EQ(panel.findChild<QWidget*>(QStringLiteral("desktopIcons")), nullptr)
        << "no desktop-icons tile without a way to hide them";
}

TEST_F(MenuBarPanelTest, RecordScreenNeedsScreenAndInputNotAccessibility) {
    const struct {
        bool screen, input, accessibility, microphone;
        bool enabled;
    } cases[] = {
        {true, true, true, false, true},
        {true, true, false, true, true},
        {false, true, true, true, false},
        {true, false, true, true, false},
    };
    for (const auto& c : cases) {
        t.probe->screen = c.screen;
        t.probe->input = c.input;
        t.probe->accessible = c.accessibility;
        t.probe->mic = c.microphone;
        testing::pollPermissions(model);
        EXPECT_EQ(button("recordRow")->isEnabled(), c.enabled)
            << c.screen << c.input << c.accessibility << c.microphone;
        EXPECT_TRUE(button("capturePanelRow")->isEnabled());
    }
    // A click on the disabled row starts nothing.
    QTest::mouseClick(button("recordRow"), Qt::LeftButton);
    EXPECT_EQ(model.status().phase().kind, Kind::idle);
}

TEST_F(MenuBarPanelTest, CountdownTitleShowsTheSecondsLeft) {
    model.takes().startRecording(capture::CaptureTarget::display());
    ASSERT_EQ(model.status().phase().kind, Kind::countingDown);
    EXPECT_EQ(label("countdownRow", "title"), QStringLiteral("Recording in 3…"));
    EXPECT_EQ(label("countdownRow", "subtitle"), QStringLiteral("Click to cancel"));
    t.clock.advance(1);
    EXPECT_EQ(label("countdownRow", "title"), QStringLiteral("Recording in 2…"));
}

TEST_F(MenuBarPanelTest, ElapsedTimeTicksOnlyWhileTheOpenPanelShowsATake) {
    const struct {
        Kind kind;
        bool open;
        bool ticking;
    } cases[] = {
        {Kind::recording, true, true}, {Kind::recording, false, false},
        {Kind::idle, true, false},     {Kind::countingDown, true, false},
        {Kind::recording, true, true},
    };
    for (const auto& c : cases) {
        model.status().setPhase({c.kind});
        panel.setVisible(c.open);
        EXPECT_EQ(panel.ticking(), c.ticking) << int(c.kind) << (c.open ? " open" : " closed");
    }
    EXPECT_EQ(label("recordingRow", "subtitle"), QStringLiteral("Recording · 0:00"))
        << "no start yet";
}

// The rows' texts sit on a dark card inside a button: they must not take the button's dark text.
TEST_F(MenuBarPanelTest, RowTextsAreLightOnTheDarkPanel) {
    for (const char* row : {"recordRow", "capturePanelRow", "countdownRow", "recordingRow"})
        for (const char* part : {"title", "subtitle", "hint"}) {
            const QLabel* text = button(row)->findChild<QLabel*>(QString::fromLatin1(part));
            ASSERT_NE(text, nullptr) << row << " " << part;
            const QColor colour = text->palette().color(text->foregroundRole());
            EXPECT_GT(colour.lightness(), 200) << row << " " << part;
            EXPECT_GT(colour.alphaF(), 0.4) << row << " " << part;
        }
}

TEST_F(MenuBarPanelTest, HintsNameTheHotKeysInForce) {
    EXPECT_EQ(label("recordRow", "hint"), QStringLiteral("Ctrl+Alt+R"));
    EXPECT_EQ(label("capturePanelRow", "hint"), QStringLiteral("Ctrl+Alt+5"));
    AppSettings settings = model.settingsStore().settings();
    settings.shortcuts["toggleRecording"] = KeyCombo("r", false, true, false, true);
    settings.shortcuts["capturePanel"] = KeyCombo("f5", true, false, false, false);
    model.settingsStore().setSettings(settings);
    const QString record =
        QString::fromStdString(KeyCombo("r", false, true, false, true).display());
    for (const char* row : {"recordRow", "countdownRow", "recordingRow"})
        EXPECT_EQ(label(row, "hint"), record) << row;
    EXPECT_EQ(label("capturePanelRow", "hint"), QStringLiteral("Ctrl+F5"));
    // A key of another keyboard is grabbed as it is, and named so.
    settings.shortcuts["toggleRecording"] = KeyCombo("\u00fc", true, false, true, false);
    model.settingsStore().setSettings(settings);
    for (const char* row : {"recordRow", "countdownRow", "recordingRow"})
        EXPECT_EQ(label(row, "hint"), QStringLiteral("Ctrl+Alt+\u00dc")) << row;
}

// Each row closes the panel and then acts, in the same turn; a click on its text presses it.
TEST_F(MenuBarPanelTest, EachRowClosesThePanelThenActs) {
    int phaseChangesWhileOpen = 0;
    QObject::connect(&model.status(), &AppStatus::phaseChanged, &panel, [&] {
        if (panel.isVisible()) ++phaseChangesWhileOpen;
    });
    const auto press = [&](const char* name) {
        panel.show();
        QWidget* face = button(name)->findChild<QLabel*>(QStringLiteral("title"));
        QTest::mouseClick(face ? face : button(name), Qt::LeftButton);
        EXPECT_FALSE(panel.isVisible()) << name;
    };

    press("capturePanelRow");
    EXPECT_EQ(panelToggles, 1);
    press("openMirvo");
    EXPECT_EQ(opens, 1);
    press("recordRow");
    EXPECT_EQ(model.status().phase().kind, Kind::countingDown);
    press("countdownRow");
    EXPECT_EQ(model.status().phase().kind, Kind::idle);
    EXPECT_TRUE(t.bundles.empty()) << "the countdown was cancelled";

    AppSettings settings = model.settingsStore().settings();
    settings.countdownSeconds = 0;
    model.settingsStore().setSettings(settings);
    model.takes().startRecording(capture::CaptureTarget::display());
    ASSERT_TRUE(t.settleInto(Kind::recording));
    press("recordingRow");
    ASSERT_TRUE(t.settleInto(Kind::idle));
    ASSERT_EQ(t.bundles.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(t.bundles[0] / "meta.json"));

    press("captureArea");
    press("scrollingCapture");
    EXPECT_TRUE(actedWhileOpen.empty());
    EXPECT_EQ(phaseChangesWhileOpen, 0);
}

// A desktop whose icons the test switches by hand.
struct PanelTestDesktopIcons final : DesktopIcons {
    bool available() const override { return canSwitch; }
    bool hidden() const override { return isHidden; }
    void setHidden(bool hide) override { asked.push_back(hide); }
    bool canSwitch = true, isHidden = false;
    std::vector<bool> asked;
};

TEST_F(MenuBarPanelTest, DesktopIconsTileOnlyWhereTheDesktopCanSwitchThem) {
    PanelTestDesktopIcons icons;
    icons.canSwitch = false;
    MenuBarPanel without(model.status(), model.settingsStore(), model.takes(), model.captureTools(),
                         model.permissionMonitor(),
                         {.desktopIcons = MenuBarPanel::desktopIconsOf(icons)});
    EXPECT_EQ(without.findChild<QWidget*>(QStringLiteral("desktopIcons")), nullptr);
    icons.canSwitch = true;
    MenuBarPanel with(model.status(), model.settingsStore(), model.takes(), model.captureTools(),
                      model.permissionMonitor(),
                      {.desktopIcons = MenuBarPanel::desktopIconsOf(icons)});
    with.show();
    EXPECT_NE(with.findChild<QWidget*>(QStringLiteral("desktopIcons")), nullptr);
}

TEST_F(MenuBarPanelTest, DesktopIconsTileFlipsInPlaceAndRereadsOnShow) {
    PanelTestDesktopIcons icons;
    MenuBarPanel withTile(model.status(), model.settingsStore(), model.takes(),
                          model.captureTools(), model.permissionMonitor(),
                          {.desktopIcons = MenuBarPanel::desktopIconsOf(icons)});
    withTile.show();
    auto* tile = withTile.findChild<QAbstractButton*>(QStringLiteral("desktopIcons"));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->text(), QStringLiteral("Hide desktop"));
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_EQ(icons.asked, std::vector<bool>{true});
    EXPECT_TRUE(withTile.isVisible()) << "the tile leaves the panel open";
    EXPECT_EQ(tile->text(), QStringLiteral("Show desktop"));
    // The desktop did not change: the next opening shows what it says.
    withTile.hide();
    withTile.show();
    EXPECT_EQ(tile->text(), QStringLiteral("Hide desktop"));
    // Hidden some other way meanwhile: the tile offers to show them, and asks for that.
    icons.isHidden = true;
    withTile.hide();
    withTile.show();
    EXPECT_EQ(tile->text(), QStringLiteral("Show desktop"));
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_EQ(icons.asked, (std::vector<bool>{true, false}));
}

// Whether the desktop can switch its icons is asked each time the panel opens: a desktop program
// started after Mirvo gets its tile, and one that stopped takes it away.
TEST_F(MenuBarPanelTest, DesktopIconsTileFollowsTheDesktopEachTimeThePanelOpens) {
    PanelTestDesktopIcons icons;
    icons.canSwitch = false;
    MenuBarPanel tray(model.status(), model.settingsStore(), model.takes(), model.captureTools(),
                      model.permissionMonitor(),
                      {.desktopIcons = MenuBarPanel::desktopIconsOf(icons)});
    const auto tileShown = [&tray] {
        auto* tile = tray.findChild<QAbstractButton*>(QStringLiteral("desktopIcons"));
        return tile && tile->isVisible();
    };
    const struct {
        bool canSwitch, hidden;
        bool shown;
        const char* text;
    } openings[] = {
        {false, false, false, nullptr},      {true, true, true, "Show desktop"},
        {true, false, true, "Hide desktop"}, {false, false, false, nullptr},
        {true, false, true, "Hide desktop"},
    };
    for (const auto& o : openings) {
        icons.canSwitch = o.canSwitch;
        icons.isHidden = o.hidden;
        tray.show();
        EXPECT_EQ(tileShown(), o.shown) << "can switch: " << o.canSwitch;
        if (o.text)
            EXPECT_EQ(tray.findChild<QAbstractButton*>(QStringLiteral("desktopIcons"))->text(),
                      QString::fromLatin1(o.text));
        EXPECT_EQ(tray.height(), tray.sizeHint().height());
        tray.hide();
    }
    EXPECT_EQ(tray.findChildren<QAbstractButton*>(QStringLiteral("desktopIcons")).size(), 1)
        << "one tile, made once";
}

}  // namespace
}  // namespace mirvo::app
