#include "KeyLabel.h"

#include <X11/keysym.h>
#include <QString>

#include <optional>
#include <string_view>

#include "core/KeyCombo.h"
#include "platform/x11/Keysyms.h"

namespace mirvo::KeyLabel {

namespace {

std::string utf8(char32_t c) {
    return QString::fromUcs4(&c, 1).toStdString();
}

// Letters of every script have a case pair: the keyboard library knows them all.
std::uint32_t toLower(std::uint32_t k) {
    return platform::keysyms::toLower(k);
}
std::uint32_t toUpper(std::uint32_t k) {
    return platform::keysyms::toUpper(k);
}
bool isLetter(std::uint32_t k) {
    return toLower(k) != toUpper(k);
}
bool isKeypad(std::uint32_t k) {
    return k >= XK_KP_Space && k <= XK_KP_Equal;
}

// Keys named by one glyph, so that editing keys read as well in a line of typed text as letters.
std::optional<std::string_view> glyph(std::uint32_t k) {
    switch (k) {
        case XK_Return:
        case XK_KP_Enter:
            return "\u23ce";
        case XK_Tab:
        case XK_KP_Tab:
        case XK_ISO_Left_Tab:
            return "\u21e5";
        case XK_space:
        case XK_KP_Space:
            return "\u2423";
        case XK_BackSpace:
            return "\u232b";
        case XK_Escape:
            return "\u238b";
        case XK_Delete:
        case XK_KP_Delete:
            return "\u2326";
        case XK_Left:
        case XK_KP_Left:
            return "\u2190";
        case XK_Right:
        case XK_KP_Right:
            return "\u2192";
        case XK_Down:
        case XK_KP_Down:
            return "\u2193";
        case XK_Up:
        case XK_KP_Up:
            return "\u2191";
        case XK_Home:
        case XK_KP_Home:
            return "\u2196";
        case XK_End:
        case XK_KP_End:
            return "\u2198";
        case XK_Prior:
        case XK_KP_Prior:
            return "\u21de";
        case XK_Next:
        case XK_KP_Next:
            return "\u21df";
        default:
            return std::nullopt;
    }
}

// The keysym as the same key of the main block: keypad keys type what their main-block twins do.
std::uint32_t mainBlock(std::uint32_t k) {
    if (k >= XK_KP_0 && k <= XK_KP_9) return XK_0 + (k - XK_KP_0);
    switch (k) {
        case XK_KP_Multiply:
            return XK_asterisk;
        case XK_KP_Add:
            return XK_plus;
        case XK_KP_Separator:
            return XK_comma;
        case XK_KP_Subtract:
            return XK_minus;
        case XK_KP_Decimal:
            return XK_period;
        case XK_KP_Divide:
            return XK_slash;
        case XK_KP_Equal:
            return XK_equal;
        case XK_KP_Space:
            return XK_space;
        case XK_KP_Tab:
            return XK_Tab;
        case XK_KP_Enter:
            return XK_Return;
        case XK_KP_Home:
            return XK_Home;
        case XK_KP_Left:
            return XK_Left;
        case XK_KP_Up:
            return XK_Up;
        case XK_KP_Right:
            return XK_Right;
        case XK_KP_Down:
            return XK_Down;
        case XK_KP_Prior:
            return XK_Prior;
        case XK_KP_Next:
            return XK_Next;
        case XK_KP_End:
            return XK_End;
        case XK_KP_Insert:
            return XK_Insert;
        case XK_KP_Delete:
            return XK_Delete;
        case XK_ISO_Left_Tab:
            return XK_Tab;
        default:
            return k;
    }
}

// The character a keysym types when it is a printable one (not a space, nor a control character).
std::optional<char32_t> character(std::uint32_t k) {
    const char32_t c = platform::keysyms::toUtf32(mainBlock(k));
    if (c <= 0x20 || (c >= 0x7f && c < 0xa0)) return std::nullopt;
    return c;
}

std::optional<std::string> functionKey(std::uint32_t k) {
    if (k < XK_F1 || k > XK_F35) return std::nullopt;
    // Not "F" + std::string: GCC 12 at -O3 warns falsely about that form.
    return std::string("F").append(std::to_string(k - XK_F1 + 1));
}

// The key as a shortcut names it: the names of KeyCombo where it has the key, else the key's own.
std::string comboKeyName(std::uint32_t k) {
    k = mainBlock(k);
    if (auto name = KeyCombo::keyNameForKeysym(toLower(k))) return KeyCombo::keyLabel(*name);
    if (auto name = functionKey(k)) return *name;
    switch (k) {
        case XK_Delete:
            return "Delete";
        case XK_Insert:
            return "Insert";
        case XK_Home:
            return "Home";
        case XK_End:
            return "End";
        case XK_Prior:
            return "PgUp";
        case XK_Next:
            return "PgDn";
        default:
            break;
    }
    if (auto c = character(toUpper(k))) return utf8(*c);
    return "\u00b7";
}

// The keysym that the key types in this state, as the X protocol picks it from the first two.
std::uint32_t typedKeysym(std::uint32_t lower, std::uint32_t upper, std::uint32_t state) {
    if (upper == 0) {
        upper = isLetter(lower) ? toUpper(lower) : lower;
        lower = toLower(lower);
    }
    const bool shift = (state & kShiftMask) != 0;
    if ((state & kMod2Mask) && isKeypad(upper)) return shift ? lower : upper;
    if (isLetter(lower) && isLetter(upper))
        return (shift != ((state & kLockMask) != 0)) ? upper : lower;
    return shift ? upper : lower;
}

}  // namespace

std::string label(std::uint32_t keysym, std::uint32_t shiftedKeysym, std::uint32_t state) {
    const bool control = state & kControlMask, alt = state & kMod1Mask, shift = state & kShiftMask,
               super = state & kMod4Mask;
    const std::uint32_t typed = typedKeysym(keysym, shiftedKeysym, state);
    const std::optional<char32_t> typedCharacter = character(typed);
    if (!control && !alt && !super) {
        // Shift with a key that types a character is just typing: "A", "!".
        if (typed == XK_space || typed == XK_KP_Space) return std::string(*glyph(typed));
        if (typedCharacter) return utf8(*typedCharacter);
        if (!shift) {
            if (auto g = glyph(typed)) return std::string(*g);
            if (auto f = functionKey(typed)) return *f;
            return "\u00b7";
        }
    }
    // A shortcut's display form without its key is the modifiers' prefix, so both read alike.
    const std::string modifiers = KeyCombo({}, control, shift, alt, super).display();
    return modifiers + comboKeyName(keysym != 0 ? keysym : typed);
}

bool isModifier(std::uint32_t keysym) {
    return (keysym >= XK_Shift_L && keysym <= XK_Hyper_R) || keysym == XK_Mode_switch ||
           keysym == XK_Num_Lock || (keysym >= XK_ISO_Lock && keysym <= XK_ISO_Last_Group_Lock);
}

}  // namespace mirvo::KeyLabel
