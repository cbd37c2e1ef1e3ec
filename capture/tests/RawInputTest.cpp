// Which raw key presses are a press of a shortcut: the one that stops a take is left out of it,
// on every keyboard.
#include "capture/RawInput.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "capture/KeyLabel.h"

namespace mirvo::capture {
namespace {

TEST(RawInput, APressOfTheCombinationOnAnyKeyboard) {
    const std::uint32_t ctrlAlt = KeyLabel::kControlMask | KeyLabel::kMod1Mask;
    const struct {
        const char* what;
        KeyCombo combo;
        std::uint32_t keysym, state;
        bool press;
    } cases[] = {
        {"a key of the table", KeyCombo("r", true, false, true, false), XK_r, ctrlAlt, true},
        {"with Num Lock on", KeyCombo("r", true, false, true, false), XK_r,
         ctrlAlt | KeyLabel::kMod2Mask, true},
        {"a German key", KeyCombo("\u00fc", true, false, true, false), XK_udiaeresis, ctrlAlt,
         true},
        {"a Cyrillic key", KeyCombo("\u0436", true, false, true, false), XK_Cyrillic_zhe, ctrlAlt,
         true},
        {"another key", KeyCombo("\u00fc", true, false, true, false), XK_odiaeresis, ctrlAlt,
         false},
        {"other modifiers", KeyCombo("\u00fc", true, false, true, false), XK_udiaeresis,
         KeyLabel::kControlMask, false},
        {"a key that types nothing", KeyCombo("r", true, false, true, false), XK_Home, ctrlAlt,
         false},
    };
    for (const auto& c : cases) {
        platform::RawInputEvent raw;
        raw.type = platform::RawInputEvent::Type::keyPress;
        raw.keysym = c.keysym;
        raw.state = c.state;
        EXPECT_EQ(isPressOf(raw, c.combo), c.press) << c.what;
    }
}

}  // namespace
}  // namespace mirvo::capture
