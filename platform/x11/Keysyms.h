#pragma once
// What X keysyms type and their other case, as the keyboard library names them for every script
// (Latin, Cyrillic, Greek, the currency signs...). Pure and thread-safe.
#include <cstdint>

namespace mirvo::platform::keysyms {

// The character `keysym` types; 0 for one that types none (Home, F5, a modifier). Control keys
// give their control character (Return '\r', BackSpace 0x08).
char32_t toUtf32(std::uint32_t keysym);
// The keysym a keyboard gives for `character`: the older named keysym where there is one (the
// Cyrillic "а" is Cyrillic_a, as layouts list it), else the Unicode keysym; 0 for none.
std::uint32_t fromUtf32(char32_t character);
// The same letter in the other case; any other keysym as it is.
std::uint32_t toUpper(std::uint32_t keysym);
std::uint32_t toLower(std::uint32_t keysym);

}  // namespace mirvo::platform::keysyms
