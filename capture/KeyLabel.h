#pragma once
// The short text a key press is recorded with (the `key` of a keyDown event) and later shown on
// keystroke chips. Pure and thread-safe: the tables are built once and only read afterwards.
//
// A key that types something on its own (or with Shift alone) reads as what it types, so that a
// run of presses reads as the text typed: "a", "A", "!", "␣", "⏎", "⌫", "←". With Ctrl, Alt or
// Super held, or Shift on a key that types nothing, the label is the combination in the form of
// KeyCombo::display(): "Ctrl+C", "Ctrl+Shift+Tab", "Alt+F4".
#include <cstdint>
#include <string>

namespace mirvo::KeyLabel {

// X11 modifier state bits (the core events' `state`) that the label reads.
inline constexpr std::uint32_t kShiftMask = 1u << 0;
inline constexpr std::uint32_t kLockMask = 1u << 1;
inline constexpr std::uint32_t kControlMask = 1u << 2;
inline constexpr std::uint32_t kMod1Mask = 1u << 3;  // Alt
inline constexpr std::uint32_t kMod2Mask = 1u << 4;  // Num Lock
inline constexpr std::uint32_t kMod4Mask = 1u << 6;  // Super

// `keysym` and `shiftedKeysym` are the first two keysyms of the key's group in the keyboard
// mapping (0, NoSymbol, where the mapping has none); `state` is the modifier mask of the event.
// The typed keysym is chosen from the two as the X protocol does (Shift, Caps Lock on letters,
// Num Lock on the keypad). A key without a name is "·".
std::string label(std::uint32_t keysym, std::uint32_t shiftedKeysym, std::uint32_t state);

// Whether the keysym is a modifier key itself (Shift, Ctrl, Alt, Super, the locks): its presses
// are part of a combination, not key presses of their own.
bool isModifier(std::uint32_t keysym);

}  // namespace mirvo::KeyLabel
