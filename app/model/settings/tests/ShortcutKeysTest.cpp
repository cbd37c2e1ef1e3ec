// The menus' key sequences of combinations, and the combinations of key presses: through a stand-in
// for the X keyboard's layout, and through Qt's key where there is none.
#include "app/model/settings/ShortcutKeys.h"

#include <gtest/gtest.h>
#include <QInputDevice>
#include <QKeyEvent>
#include <map>
#include <optional>
#include <string>

namespace mirvo::app {
namespace {

TEST(ShortcutKeys, KeyboardShortcutFollowsTheLinuxMapping) {
    const struct {
        KeyCombo combo;
        const char* expected;  // portable text; none: no shortcut
    } cases[] = {
        {KeyCombo("n", true, false, false, false), "Ctrl+N"},
        {KeyCombo("N", true, true, false, false), "Ctrl+Shift+N"},
        {KeyCombo("r", false, false, true, true), "Meta+Alt+R"},  // control is Super
        {KeyCombo("delete", true, false, false, false), "Ctrl+Backspace"},
        {KeyCombo("space", false, true, false, false), "Shift+Space"},
        {KeyCombo("return", true, false, false, false), "Ctrl+Return"},
        {KeyCombo("escape", false, false, true, false), "Alt+Esc"},
        {KeyCombo("tab", true, false, false, false), "Ctrl+Tab"},
        {KeyCombo("left", true, false, false, false), "Ctrl+Left"},
        {KeyCombo("down", true, false, false, false), "Ctrl+Down"},
        {KeyCombo(",", true, false, false, false), "Ctrl+,"},
        {KeyCombo("5", true, false, true, false), "Ctrl+Alt+5"},
        {KeyCombo("f5", false, false, false, false), "F5"},
        {KeyCombo("f12", true, false, false, false), "Ctrl+F12"},
        {KeyCombo("f13", true, false, false, false), nullptr},
        {KeyCombo("home", true, false, false, false), nullptr},
        {KeyCombo("", true, false, false, false), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.combo.key);
        const std::optional<QKeySequence> keys = keyboardShortcut(c.combo);
        ASSERT_EQ(keys.has_value(), c.expected != nullptr);
        if (keys) {
            EXPECT_EQ(keys->toString(QKeySequence::PortableText).toStdString(), c.expected);
        }
    }
}

TEST(ShortcutKeys, ComboFromKeyEventNamesTheKeyAtItsFirstLevel) {
    // A German layout by X keycode: Y and Z swapped against the keys' US positions, an umlaut
    // where US has "[", and the keypad's Enter, which types a carriage return.
    const std::map<std::uint32_t, platform::BaseKey> german = {
        {52, {0x79, U'y'}},     {29, {0x7a, U'z'}}, {34, {0xfc, U'\u00fc'}},
        {104, {0xff8d, U'\r'}}, {110, {0xff50, 0}},
    };
    const BaseKeyReader reader = [&](std::uint32_t keycode) -> std::optional<platform::BaseKey> {
        const auto it = german.find(keycode);
        if (it == german.end()) return std::nullopt;
        return it->second;
    };
    using M = Qt::KeyboardModifier;
    const struct {
        const char* label;
        int key;  // Qt's
        Qt::KeyboardModifiers modifiers;
        std::uint32_t keycode;  // 0: none, as synthetic presses have
        std::optional<KeyCombo> expected;
    } cases[] = {
        {"a letter with Ctrl", Qt::Key_A, M::ControlModifier, 0, KeyCombo("a", true, 0, 0, 0)},
        {"Shift names the unshifted key", Qt::Key_1, M::ShiftModifier, 0,
         KeyCombo("1", false, true, false, false)},
        {"Alt is option, Super is control", Qt::Key_R, M::AltModifier | M::MetaModifier, 0,
         KeyCombo("r", false, false, true, true)},
        {"the keypad flag is no modifier", Qt::Key_5, M::KeypadModifier, 0,
         KeyCombo("5", false, false, false, false)},
        {"Backspace", Qt::Key_Backspace, M::ControlModifier, 0,
         KeyCombo("delete", true, false, false, false)},
        {"Space", Qt::Key_Space, M::ShiftModifier, 0, KeyCombo("space", false, true, false, false)},
        {"a function key", Qt::Key_F5, M::NoModifier, 0,
         KeyCombo("f5", false, false, false, false)},
        {"an arrow", Qt::Key_Left, M::ControlModifier, 0,
         KeyCombo("left", true, false, false, false)},
        {"punctuation", Qt::Key_Comma, M::ControlModifier, 0,
         KeyCombo(",", true, false, false, false)},
        {"a letter outside the table", Qt::Key_Udiaeresis, M::ControlModifier, 0,
         KeyCombo("\u00fc", true, false, false, false)},
        {"Home has no name", Qt::Key_Home, M::ControlModifier, 0, std::nullopt},
        {"a modifier alone", Qt::Key_Control, M::ControlModifier, 0, std::nullopt},
        {"the layout wins over Qt's key", Qt::Key_Z, M::ControlModifier, 52,
         KeyCombo("y", true, false, false, false)},
        {"the layout's letter outside the table", Qt::Key_BracketLeft, M::ControlModifier, 34,
         KeyCombo("\u00fc", true, false, false, false)},
        {"the layout's key without a name or character", Qt::Key_Home, M::ControlModifier, 110,
         std::nullopt},
        {"a control character is no name", Qt::Key_Enter, M::ControlModifier, 104, std::nullopt},
        {"a keycode the layout cannot read falls back", Qt::Key_Q, M::ControlModifier, 200,
         KeyCombo("q", true, false, false, false)},
    };
    // A keyboard of the test's own: the toolkit's default one is made on first use and freed
    // only by a GUI application, which this test has not.
    const QInputDevice keyboard(QStringLiteral("test keyboard"), 1,
                                QInputDevice::DeviceType::Keyboard);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.keycode, 0, 0, QString(),
                              false, 1, &keyboard);
        EXPECT_EQ(comboFromKeyEvent(press, reader), c.expected);
    }

    // A modifier pressed alone is answered without reading the keyboard's layout.
    int reads = 0;
    const BaseKeyReader counting = [&](std::uint32_t keycode) {
        ++reads;
        return reader(keycode);
    };
    for (const int key : {Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_AltGr,
                          Qt::Key_Super_L, Qt::Key_CapsLock}) {
        SCOPED_TRACE(key);
        const QKeyEvent press(QEvent::KeyPress, key, M::NoModifier, 37, 0, 0, QString(), false, 1,
                              &keyboard);
        EXPECT_EQ(comboFromKeyEvent(press, counting), std::nullopt);
    }
    EXPECT_EQ(reads, 0);
}

}  // namespace
}  // namespace mirvo::app
