// The recorders of the Shortcuts tab and the tab itself, on a model whose global hot keys go to a
// fake window system: what a key press while recording stores, beeps or ignores, the conflict and
// reset marks on every row, and the hot keys given back while a combination is typed.
#include "app/model/system/WorkPool.h"
#include "app/ui/settings/ShortcutRecorder.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/FakeHotkeySystem.h"
#include "app/ui/settings/ShortcutsPane.h"
#include "core/tests/ScopedEnv.h"
#include "core/tests/TempDir.h"
#include "platform/FakePermissionProbe.h"

namespace mirvo::app {
namespace {

using A = ShortcutAction;
using testing::FakeHotkeySystem;
using M = Qt::KeyboardModifier;

const KeyCombo kCtrlAltR("r", true, false, true, false);  // the recording hot key's default
const KeyCombo kCtrlL("l", true, false, false, false);    // the recordings' default

class ShortcutRecorderTest : public ::testing::Test {
  protected:
    ShortcutRecorderTest() {
        model = std::make_unique<AppModel>(
            AppServices{clock, writer,
                        std::make_unique<UserDefaults>(
                            QString::fromStdString((dir.path() / "Mirvo.conf").string())),
                        nullptr, system.service(recordings, panels), nullptr, nullptr,
                        std::make_unique<platform::FakePermissionProbe>()},
            dir.path() / "sessions");
    }
    ~ShortcutRecorderTest() override {
        window.reset();
        model.reset();
        workPool()->waitForDone();
    }

    ShortcutRecorder::Services services() {
        return {{}, [this] { ++beeps; }};
    }

    // A window holding the recorders of `actions`, shown, the first one focused.
    void open(const std::vector<A>& actions) {
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        for (const A action : actions)
            column->addWidget(
                new ShortcutRecorder(model->hotkeyBindings(), action, services(), window.get()));
        show();
    }
    void openPane() {
        window = std::make_unique<ShortcutsPane>(model->hotkeyBindings(), nullptr, services());
        window->resize(640, 600);
        show();
    }
    void show() {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    ShortcutRecorder* recorder(A action) const {
        return window->findChild<ShortcutRecorder*>(QString::fromUtf8(rawValue(action)));
    }
    QAbstractButton* combo(A action) const {
        return recorder(action)->findChild<QAbstractButton*>(QStringLiteral("comboButton"));
    }
    QToolButton* reset(A action) const {
        return recorder(action)->findChild<QToolButton*>(QStringLiteral("resetButton"));
    }
    bool resetShown(A action) const { return reset(action)->isVisibleTo(window.get()); }
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // A key press as the X session delivers it: the shortcut check first, then the press, to the
    // focused widget; `nativeModifiers` is the X state (0x2: Caps Lock).
    void press(int key, Qt::KeyboardModifiers modifiers, quint32 nativeModifiers = 0) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, 0, 0, nativeModifiers);
        QApplication::sendEvent(target, &override);
        QKeyEvent down(QEvent::KeyPress, key, modifiers, 0, 0, nativeModifiers);
        QApplication::sendEvent(target, &down);
    }

    const std::map<std::string, KeyCombo>& stored() const {
        return model->settingsStore().settings().shortcuts;
    }

    const mirvo::testing::TempDir dir;
    const mirvo::testing::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    testing::FakeClock clock;
    FileWriter writer;
    FakeHotkeySystem system;
    int recordings = 0, panels = 0, beeps = 0;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> window;
};

TEST_F(ShortcutRecorderTest, AKeyPressWhileRecordingStoresBeepsOrIsIgnored) {
    const KeyCombo ctrlAltX("x", true, false, true, false);
    const struct {
        const char* label;
        A action;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 nativeModifiers;
        std::optional<KeyCombo> entry;  // the action's entry afterwards; it starts as Ctrl+Alt+X
        bool beep;
        bool recording;  // afterwards
    } cases[] = {
        {"global: Ctrl", A::toggleRecording, Qt::Key_A, M::ControlModifier, 0,
         KeyCombo("a", true, false, false, false), false, false},
        {"global: Super", A::toggleRecording, Qt::Key_A, M::MetaModifier, 0,
         KeyCombo("a", false, false, false, true), false, false},
        {"global: Alt and Shift are not enough", A::toggleRecording, Qt::Key_A,
         M::AltModifier | M::ShiftModifier, 0, ctrlAltX, true, true},
        {"menu: a plain key", A::recordings, Qt::Key_L, M::NoModifier, 0, ctrlAltX, true, true},
        {"menu: Shift is enough", A::recordings, Qt::Key_L, M::ShiftModifier, 0,
         KeyCombo("l", false, true, false, false), false, false},
        {"menu: the default removes the entry", A::recordWindow, Qt::Key_N,
         M::ControlModifier | M::ShiftModifier, 0, std::nullopt, false, false},
        {"Ctrl+Backspace is a combination", A::recordings, Qt::Key_Backspace, M::ControlModifier, 0,
         KeyCombo("delete", true, false, false, false), false, false},
        {"Backspace alone restores the default", A::recordings, Qt::Key_Backspace, M::NoModifier, 0,
         std::nullopt, false, false},
        {"Backspace with Caps Lock is no reset", A::recordings, Qt::Key_Backspace, M::NoModifier,
         0x2, ctrlAltX, true, true},
        {"Esc with modifiers cancels", A::toggleRecording, Qt::Key_Escape,
         M::ControlModifier | M::ShiftModifier, 0, ctrlAltX, false, false},
        {"a key without a name", A::recordings, Qt::Key_Home, M::ControlModifier, 0, ctrlAltX,
         false, true},
        {"a modifier alone", A::toggleRecording, Qt::Key_Control, M::ControlModifier, 0, ctrlAltX,
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        model->hotkeyBindings().setCombo(ctrlAltX, c.action);
        open({c.action});
        beeps = 0;
        click(combo(c.action));
        ASSERT_TRUE(recorder(c.action)->isRecording());
        EXPECT_EQ(combo(c.action)->text(), QStringLiteral("Press keys…"));

        press(c.key, c.modifiers, c.nativeModifiers);
        const auto entry = stored().find(std::string(rawValue(c.action)));
        EXPECT_EQ(entry != stored().end() ? std::optional(entry->second) : std::nullopt, c.entry);
        EXPECT_EQ(beeps, c.beep ? 1 : 0);
        EXPECT_EQ(recorder(c.action)->isRecording(), c.recording);
        if (!c.recording) {
            EXPECT_EQ(combo(c.action)->text().toStdString(),
                      effectiveCombo(stored(), c.action).display());
        }
    }
}

TEST_F(ShortcutRecorderTest, WhileRecordingNoMenuShortcutOrHotKeyTakesThePress) {
    open({A::exportVideo});
    int triggered = 0;
    auto* menuItem = new QAction(window.get());
    menuItem->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    QObject::connect(menuItem, &QAction::triggered, [&] { ++triggered; });
    window->addAction(menuItem);
    EXPECT_EQ(system.held.size(), 2u);

    click(combo(A::exportVideo));
    // Both global hot keys are given back while the combination is typed.
    EXPECT_TRUE(system.held.empty());
    EXPECT_FALSE(system.press(kCtrlAltR));
    QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(triggered, 0);
    EXPECT_EQ(stored().at("exportVideo"), kCtrlL);
    EXPECT_FALSE(recorder(A::exportVideo)->isRecording());
    EXPECT_TRUE(system.press(kCtrlAltR));
    EXPECT_EQ(recordings, 1);

    // Idle, the press is the menu's again.
    QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(triggered, 1);
}

TEST_F(ShortcutRecorderTest, HotKeysComeBackWithTheNewCombinationOrWhenRecordingEnds) {
    const KeyCombo ctrlShiftR("r", true, true, false, false);
    open({A::toggleRecording});
    QWidget other;
    const struct {
        const char* label;
        std::function<void()> end;
        KeyCombo live;  // the recording hot key afterwards
    } cases[] = {
        {"a new combination", [&] { press(Qt::Key_R, M::ControlModifier | M::ShiftModifier); },
         ctrlShiftR},
        {"Esc", [&] { press(Qt::Key_Escape, M::NoModifier); }, ctrlShiftR},
        {"a second click", [&] { click(combo(A::toggleRecording)); }, ctrlShiftR},
        {"Backspace alone", [&] { press(Qt::Key_Backspace, M::NoModifier); }, kCtrlAltR},
        {"hidden", [&] { window->hide(); }, kCtrlAltR},
        // The user goes to another window and leaves the recorder armed behind.
        {"its window loses focus",
         [&] {
             QApplication::setActiveWindow(window.get());
             ASSERT_TRUE(window->isActiveWindow());
             other.show();
             QApplication::setActiveWindow(&other);
             ASSERT_FALSE(window->isActiveWindow());
         },
         kCtrlAltR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (!window->isVisible() || !window->isActiveWindow()) show();
        click(combo(A::toggleRecording));
        ASSERT_TRUE(system.held.empty());
        c.end();
        EXPECT_FALSE(recorder(A::toggleRecording)->isRecording());
        EXPECT_EQ(system.held.size(), 2u);
        EXPECT_TRUE(system.held.contains(FakeHotkeySystem::keyOf(c.live)));
    }

    // A recorder destroyed while recording gives the hot keys back too.
    click(combo(A::toggleRecording));
    ASSERT_TRUE(system.held.empty());
    window.reset();
    EXPECT_EQ(system.held.size(), 2u);
}

TEST_F(ShortcutRecorderTest, StartingARecorderStopsTheOneRecording) {
    open({A::recordScreen, A::recordings});
    click(combo(A::recordScreen));
    ASSERT_TRUE(recorder(A::recordScreen)->isRecording());
    system.log.clear();
    click(combo(A::recordings));
    EXPECT_FALSE(recorder(A::recordScreen)->isRecording());
    EXPECT_EQ(combo(A::recordScreen)->text(), QStringLiteral("Ctrl+N"));
    EXPECT_TRUE(recorder(A::recordings)->isRecording());
    EXPECT_EQ(combo(A::recordings)->text(), QStringLiteral("Press keys…"));
    // The hot keys stay given back across the switch: no grab between the two recorders.
    EXPECT_TRUE(system.log.empty());
    EXPECT_TRUE(system.held.empty());

    // The press is the second recorder's alone, and ends the suspension of the hot keys.
    press(Qt::Key_K, M::ControlModifier);
    EXPECT_EQ(stored(), (std::map<std::string, KeyCombo>{
                            {"recordings", KeyCombo("k", true, false, false, false)}}));
    EXPECT_FALSE(recorder(A::recordings)->isRecording());
    EXPECT_EQ(system.held.size(), 2u);
    EXPECT_FALSE(model->hotkeyBindings().hotkeysSuspended());

    // The first one, stopped by the second, still starts and ends as before.
    click(combo(A::recordScreen));
    EXPECT_TRUE(recorder(A::recordScreen)->isRecording());
    press(Qt::Key_Escape, M::NoModifier);
    EXPECT_FALSE(recorder(A::recordScreen)->isRecording());
    EXPECT_FALSE(model->hotkeyBindings().hotkeysSuspended());
}

TEST_F(ShortcutRecorderTest, AConflictMarksBothRowsAndResetShowsOnlyOffTheDefault) {
    openPane();
    const QString idle = QStringLiteral("Click, then press the new shortcut");
    for (const A action : kAllShortcutActions) {
        EXPECT_EQ(combo(action)->toolTip(), idle);
        EXPECT_FALSE(resetShown(action));
    }
    EXPECT_EQ(combo(A::toggleRecording)->text(), QStringLiteral("Ctrl+Alt+R"));

    // Record screen takes the recordings' Ctrl+L: stored all the same, flagged on both rows.
    click(combo(A::recordScreen));
    press(Qt::Key_L, M::ControlModifier);
    EXPECT_EQ(stored().at("recordScreen"), kCtrlL);
    EXPECT_EQ(combo(A::recordScreen)->toolTip(), QStringLiteral("Also used by Recordings"));
    EXPECT_EQ(combo(A::recordings)->toolTip(), QStringLiteral("Also used by Record screen"));
    EXPECT_EQ(combo(A::exportVideo)->toolTip(), idle);
    EXPECT_TRUE(resetShown(A::recordScreen));
    EXPECT_FALSE(resetShown(A::recordings));
    EXPECT_EQ(reset(A::recordScreen)->toolTip(), QStringLiteral("Back to Ctrl+N"));

    click(reset(A::recordScreen));
    EXPECT_TRUE(stored().empty());
    EXPECT_FALSE(resetShown(A::recordScreen));
    EXPECT_EQ(combo(A::recordScreen)->text(), QStringLiteral("Ctrl+N"));
    EXPECT_EQ(combo(A::recordings)->toolTip(), idle);
}

TEST_F(ShortcutRecorderTest, PaneListsGroupsHintAndFixedKeysInOrder) {
    openPane();
    auto* pane = static_cast<ShortcutsPane*>(window.get());
    std::vector<std::string> headers;
    for (const PaneSection* section :
         pane->content()->findChildren<PaneSection*>(QString(), Qt::FindDirectChildrenOnly))
        headers.push_back(section->header() ? section->header()->text().toStdString() : "");
    EXPECT_EQ(headers, (std::vector<std::string>{"Anywhere", "Record", "Screenshot", "Editor", "",
                                                 "Player", "Editor", "Screenshot editor"}));

    std::vector<std::string> anywhere;
    for (const QLabel* label : pane->findChildren<QLabel*>(QStringLiteral("worksAnywhere")))
        anywhere.push_back(label->parentWidget()->objectName().toStdString());
    EXPECT_EQ(anywhere, (std::vector<std::string>{"row:toggleRecording", "row:capturePanel"}));
    // Every command once, by group: the groups list them in declaration order.
    std::vector<A> rows;
    for (const ShortcutRecorder* r : pane->findChildren<ShortcutRecorder*>())
        rows.push_back(r->action());
    EXPECT_EQ(rows, std::vector<A>(kAllShortcutActions.begin(), kAllShortcutActions.end()));

    // The editor's fixed keys, named as the menus bind them.
    std::vector<std::string> fixedKeys;
    for (const QLabel* label : pane->findChildren<QLabel*>(QStringLiteral("keys")))
        fixedKeys.push_back(label->text().toStdString());
    ASSERT_EQ(fixedKeys.size(), 13u);
    EXPECT_EQ(std::vector<std::string>(fixedKeys.begin() + 4, fixedKeys.begin() + 8),
              (std::vector<std::string>{"Ctrl+Z / Ctrl+Shift+Z", "Ctrl+Backspace",
                                        "Ctrl+1 \u2013 Ctrl+6", "Ctrl+,"}));
}

}  // namespace
}  // namespace mirvo::app
