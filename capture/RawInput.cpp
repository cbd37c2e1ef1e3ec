#include "RawInput.h"

#include <QString>

#include "KeyLabel.h"
#include "platform/x11/Keysyms.h"

namespace mirvo::capture {

namespace {

constexpr std::uint32_t kComboModifiers =
    KeyLabel::kShiftMask | KeyLabel::kControlMask | KeyLabel::kMod1Mask | KeyLabel::kMod4Mask;

// The key name a shortcut stores for the key: the table's name, else the key's one character in
// lower case (the "ü" of a German keyboard); empty when it has neither.
std::string shortcutKeyName(std::uint32_t keysym) {
    if (auto name = KeyCombo::keyNameForKeysym(keysym)) return *name;
    const char32_t c = platform::keysyms::toUtf32(platform::keysyms::toLower(keysym));
    if (c <= 0x20) return {};
    return QString::fromUcs4(&c, 1).toStdString();
}

}  // namespace

std::optional<InputEvent> recordedEvent(const platform::RawInputEvent& raw) {
    using Type = platform::RawInputEvent::Type;
    InputEvent e;
    e.pos = {raw.x, raw.y};
    switch (raw.type) {
        case Type::buttonPress:
            if (raw.button == 1 || raw.button == 3) {
                e.kind = EventKind::click;
                e.button = raw.button == 1 ? 0 : 1;
            } else if (raw.button >= 4 && raw.button <= 7) {
                // One wheel step per button press: up and left are positive, as the other
                // platform's line deltas are.
                static constexpr Vec2 kSteps[] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
                e.kind = EventKind::scroll;
                e.scroll = kSteps[raw.button - 4];
            } else {
                return std::nullopt;
            }
            return e;
        case Type::buttonRelease:
            if (raw.button != 1) return std::nullopt;
            e.kind = EventKind::mouseUp;
            e.button = 0;
            return e;
        case Type::keyPress:
            // Modifier keys alone are not key presses: they show in the combination they belong to.
            if (KeyLabel::isModifier(raw.keysym)) return std::nullopt;
            e.kind = EventKind::keyDown;
            return e;
    }
    return std::nullopt;
}

bool isPressOf(const platform::RawInputEvent& raw, const KeyCombo& combo) {
    if (raw.type != platform::RawInputEvent::Type::keyPress) return false;
    const std::string name = shortcutKeyName(raw.keysym);
    return !name.empty() && name == combo.key &&
           (raw.state & kComboModifiers) == combo.platformModifiers();
}

}  // namespace mirvo::capture
