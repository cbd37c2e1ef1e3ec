#include "capture/KeyLabel.h"

#include "core/KeyCombo.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

using namespace mirvo;

// Keyboards of other scripts send their letters as the older named keysyms, with or without
// their other case in the mapping: the keyboard library names and cases them all.
TEST(KeyLabel, LettersOfEveryScriptAndTheirCase) {
    using namespace KeyLabel;
    const std::uint32_t shift = kShiftMask, lock = kLockMask, ctrl = kControlMask;
    const struct {
        const char* what;
        std::uint32_t keysym, shifted, state;
        const char* label;
    } cases[] = {
        {"Cyrillic", XK_Cyrillic_a, XK_Cyrillic_A, 0, "\u0430"},
        {"Cyrillic, Shift", XK_Cyrillic_a, XK_Cyrillic_A, shift, "\u0410"},
        {"Cyrillic, Caps Lock, lower case only", XK_Cyrillic_a, 0, lock, "\u0410"},
        {"Cyrillic, Ctrl", XK_Cyrillic_a, XK_Cyrillic_A, ctrl, "Ctrl+\u0410"},
        {"Polish", XK_aogonek, XK_Aogonek, 0, "\u0105"},
        {"Polish, Shift, lower case only", XK_aogonek, 0, shift, "\u0104"},
        {"Czech", XK_rcaron, XK_Rcaron, 0, "\u0159"},
        {"Czech, Ctrl+Shift", XK_rcaron, XK_Rcaron, ctrl | shift, "Ctrl+Shift+\u0158"},
        {"Greek", XK_Greek_alpha, XK_Greek_ALPHA, 0, "\u03b1"},
        {"Greek, Caps Lock", XK_Greek_alpha, XK_Greek_ALPHA, lock, "\u0391"},
        {"euro", XK_EuroSign, 0, 0, "\u20ac"},
        {"euro, Shift", XK_EuroSign, 0, shift, "\u20ac"},
        {"euro, Ctrl", XK_EuroSign, 0, ctrl, "Ctrl+\u20ac"},
    };
    for (const auto& c : cases) EXPECT_EQ(label(c.keysym, c.shifted, c.state), c.label) << c.what;
}

TEST(KeyLabel, Labels) {
    using namespace KeyLabel;
    const std::uint32_t shift = kShiftMask, lock = kLockMask, ctrl = kControlMask, alt = kMod1Mask,
                        numLock = kMod2Mask, super = kMod4Mask;
    struct Case {
        std::uint32_t keysym, shifted, state;
        const char* label;
    };
    const Case cases[] = {
        // Letters type themselves; Shift and Caps Lock change the case, as in a text field.
        {XK_a, XK_A, 0, "a"},
        {XK_a, XK_A, shift, "A"},
        {XK_a, XK_A, lock, "A"},
        {XK_a, XK_A, shift | lock, "a"},
        {XK_a, 0, shift, "A"},  // a mapping that lists only the lower case
        {XK_udiaeresis, XK_Udiaeresis, shift, "\u00dc"},
        {0x1000430, 0x1000410, 0, "\u0430"},  // Unicode keysyms (Cyrillic а)
        // Digits and punctuation: Shift gives the shifted character, Caps Lock does not.
        {XK_1, XK_exclam, 0, "1"},
        {XK_1, XK_exclam, shift, "!"},
        {XK_1, XK_exclam, lock, "1"},
        {XK_backslash, XK_bar, 0, "\\"},
        // Editing and moving keys are one glyph each; Caps Lock and Num Lock leave them alone.
        {XK_space, 0, 0, "\u2423"},
        {XK_space, 0, shift, "\u2423"},
        {XK_Return, 0, 0, "\u23ce"},
        {XK_Return, 0, lock | numLock, "\u23ce"},
        {XK_BackSpace, 0, 0, "\u232b"},
        {XK_Tab, XK_ISO_Left_Tab, 0, "\u21e5"},
        {XK_Escape, 0, 0, "\u238b"},
        {XK_Delete, 0, 0, "\u2326"},
        {XK_Left, 0, 0, "\u2190"},
        {XK_Right, 0, 0, "\u2192"},
        {XK_Up, 0, 0, "\u2191"},
        {XK_Down, 0, 0, "\u2193"},
        {XK_Home, 0, 0, "\u2196"},
        {XK_End, 0, 0, "\u2198"},
        {XK_Prior, 0, 0, "\u21de"},
        {XK_Next, 0, 0, "\u21df"},
        {XK_F1, 0, 0, "F1"},
        {XK_F12, 0, 0, "F12"},
        // The keypad types its digits with Num Lock, else moves like the keys it doubles.
        {XK_KP_End, XK_KP_1, numLock, "1"},
        {XK_KP_End, XK_KP_1, 0, "\u2198"},
        {XK_KP_End, XK_KP_1, numLock | shift, "Shift+End"},
        {XK_KP_Add, 0, 0, "+"},
        {XK_KP_Enter, 0, 0, "\u23ce"},
        // Combinations read as shortcuts do, modifiers always in the same order.
        {XK_c, XK_C, ctrl, "Ctrl+C"},
        {XK_c, XK_C, shift | ctrl, "Ctrl+Shift+C"},
        {XK_c, XK_C, super | shift | alt | ctrl, "Ctrl+Alt+Shift+Super+C"},
        {XK_c, XK_C, ctrl | lock | numLock, "Ctrl+C"},
        {XK_1, XK_exclam, ctrl | shift, "Ctrl+Shift+1"},
        {XK_F4, 0, alt, "Alt+F4"},
        {XK_Return, 0, ctrl, "Ctrl+Return"},
        {XK_space, 0, super, "Super+Space"},
        {XK_Left, 0, alt, "Alt+\u2190"},
        {XK_Home, 0, ctrl, "Ctrl+Home"},
        {XK_Next, 0, ctrl, "Ctrl+PgDn"},
        {XK_KP_Add, 0, ctrl, "Ctrl++"},
        {XK_udiaeresis, XK_Udiaeresis, ctrl, "Ctrl+\u00dc"},
        // Shift on a key that types nothing is a combination too.
        {XK_Tab, XK_ISO_Left_Tab, shift, "Shift+Tab"},
        {XK_Return, 0, shift, "Shift+Return"},
        {XK_F5, 0, shift, "Shift+F5"},
        // A key without a name.
        {0, 0, 0, "\u00b7"},
        {0x1008ff13, 0, 0, "\u00b7"},  // a media key
        {0x1008ff13, 0, ctrl, "Ctrl+\u00b7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(label(c.keysym, c.shifted, c.state), c.label)
            << std::hex << "keysym 0x" << c.keysym << " state 0x" << c.state;
}

// A shortcut pressed while recording reads exactly as the same shortcut reads in the settings.
TEST(KeyLabel, CombinationsReadAsKeyCombos) {
    using namespace KeyLabel;
    for (const KeyCombo::KeyCode& k : KeyCombo::keyCodes()) {
        const std::string name(k.name);
        EXPECT_EQ(label(k.keysym, 0, kControlMask | kMod1Mask),
                  KeyCombo(name, true, false, true, false).display());
        EXPECT_EQ(label(k.keysym, 0, kShiftMask | kMod4Mask),
                  KeyCombo(name, false, true, false, true).display());
    }
}

TEST(KeyLabel, ModifierKeys) {
    for (std::uint32_t k : {XK_Shift_L, XK_Control_R, XK_Alt_L, XK_Super_L, XK_Caps_Lock,
                            XK_Num_Lock, XK_ISO_Level3_Shift, XK_Mode_switch})
        EXPECT_TRUE(KeyLabel::isModifier(k)) << std::hex << k;
    for (std::uint32_t k : {XK_a, XK_Return, XK_F1, XK_Escape, XK_KP_0})
        EXPECT_FALSE(KeyLabel::isModifier(k)) << std::hex << k;
}

}  // namespace
