#pragma once
// The application's two conversions of a key combination: into the key sequence a menu item
// answers to, and from a key press into a combination. On Linux `command` is Ctrl, `option` Alt,
// `shift` Shift and `control` Super. GUI thread only (the session's key reader asks Qt's X
// connection).
#include <QKeySequence>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/KeyCombo.h"
#include "platform/x11/X11KeyNames.h"

class QKeyEvent;

namespace mirvo::app {

// The key sequence a menu item answers to for `combo`: the named keys, F1 to F12 and any single
// character have one; any other key name none.
std::optional<QKeySequence> keyboardShortcut(const KeyCombo& combo);

// What a key of the keyboard is at its first level under the layout in force, by X keycode; none
// when that cannot be read.
using BaseKeyReader = std::function<std::optional<platform::BaseKey>(std::uint32_t keycode)>;
// The reader of this session's keyboard through Qt's X connection; on another platform plugin
// (offscreen) it reads nothing.
BaseKeyReader sessionKeyReader();

// The combination of a key press, or none when the key cannot be named. The key is the name of
// the key's first-level symbol in KeyCombo's table, so that Shift+1 is "1" with shift; else that
// symbol's character, lower-cased, when it is one letter, number, punctuation mark or symbol
// (a "ü" of a German keyboard); else nothing (Home, a modifier alone). Without a keycode or
// without a reading (no X keymap), Qt's key stands in for the symbol. The flags are the press's
// Ctrl, Alt, Shift and Super; Caps Lock and the keypad flag are ignored.
std::optional<KeyCombo> comboFromKeyEvent(const QKeyEvent& event, const BaseKeyReader& readKey);

// The X keysym a global hot key of `combo` grabs: the table's for a key of KeyCombo's table, else
// the keysym that types the key's one character (a "ü" of a German keyboard); none for any other
// key name.
std::optional<std::uint32_t> hotkeyKeysym(const KeyCombo& combo);

}  // namespace mirvo::app
