#pragma once
// A keyboard shortcut as the user configures it: a lower-case key name and four modifier flags,
// stored as JSON in the settings. The flags keep their stored names; on Linux `command` is Ctrl,
// `option` is Alt, `shift` is Shift and `control` is Super. The original key-code table and masks
// are kept as data so that stored settings mean the same everywhere; the X11 keysym and modifier
// mask are what hot keys and menus use here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Json.h"

namespace mirvo {

struct KeyCombo {
    std::string key;
    bool command = false;
    bool shift = false;
    bool option = false;
    bool control = false;

    KeyCombo() = default;
    // The key name is lower-cased; reading from JSON keeps it as stored.
    KeyCombo(std::string_view key, bool command, bool shift, bool option, bool control);

    bool operator==(const KeyCombo&) const = default;

    bool hasModifier() const { return command || shift || option || control; }
    // Linux form: "Ctrl+Alt+Shift+Super+" then the key's label, e.g. "Ctrl+Alt+R".
    std::string display() const;
    // The shown label of a key name: "Space", "Return", "Backspace", "Esc", "Tab", arrows as
    // "↑↓←→", anything else upper-cased.
    static std::string keyLabel(std::string_view name);

    // The stored table's virtual key code and modifier mask.
    std::optional<std::uint32_t> carbonKeyCode() const;
    std::uint32_t carbonModifiers() const;
    static std::optional<std::string> keyName(std::uint32_t carbonKeyCode);

    // X11: the keysym of the key and the modifier mask (Shift, Control, Mod1 = Alt, Mod4 = Super).
    std::optional<std::uint32_t> platformKeyCode() const;
    std::uint32_t platformModifiers() const;
    static std::optional<std::string> keyNameForKeysym(std::uint32_t keysym);

    struct KeyCode {
        std::string_view name;
        std::uint32_t carbon;  // virtual key code of the ANSI layout
        std::uint32_t keysym;  // X11 keysym
    };
    // The 68 keys a shortcut may use, in table order.
    static const std::vector<KeyCode>& keyCodes();
};

struct KeyComboHash {
    std::size_t operator()(const KeyCombo& c) const noexcept;
};

void to_json(json::Json& j, const KeyCombo& v);
void from_json(const json::Node& n, KeyCombo& v);

}  // namespace mirvo
