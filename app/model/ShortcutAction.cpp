#include "app/model/ShortcutAction.h"

#include <cstddef>

namespace mirvo::app {

namespace {

struct Entry {
    std::string_view name;
    std::string_view key;
    bool command, shift, option, control;
};

// Indexed by the action.
constexpr std::array<Entry, 13> kActions = {{
    {"toggleRecording", "r", true, false, true, false},
    {"capturePanel", "5", true, false, true, false},
    {"recordScreen", "n", true, false, false, false},
    {"recordWindow", "n", true, true, false, false},
    {"recordArea", "n", true, false, true, false},
    {"screenshotScreen", "1", true, false, false, true},
    {"screenshotWindow", "2", true, false, false, true},
    {"screenshotArea", "3", true, false, false, true},
    {"scrollingCapture", "4", true, false, false, true},
    {"recordings", "l", true, false, false, false},
    {"exportVideo", "e", true, false, false, false},
    {"copyVideo", "c", true, true, false, false},
    {"toggleSidebar", "i", true, false, true, false},
}};

}  // namespace

std::string_view rawValue(ShortcutAction action) {
    return kActions[static_cast<std::size_t>(action)].name;
}

std::optional<ShortcutAction> shortcutActionFromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < kActions.size(); ++i)
        if (kActions[i].name == raw) return static_cast<ShortcutAction>(i);
    return std::nullopt;
}

KeyCombo defaultCombo(ShortcutAction action) {
    const Entry& e = kActions[static_cast<std::size_t>(action)];
    return KeyCombo(e.key, e.command, e.shift, e.option, e.control);
}

KeyCombo effectiveCombo(const std::map<std::string, KeyCombo>& shortcuts, ShortcutAction action) {
    const auto entry = shortcuts.find(std::string(rawValue(action)));
    return entry != shortcuts.end() ? entry->second : defaultCombo(action);
}

KeyCombo hotkeyCombo(const std::map<std::string, KeyCombo>& shortcuts, ShortcutAction action) {
    KeyCombo combo = effectiveCombo(shortcuts, action);
    if (!combo.platformKeyCode()) combo.key = defaultCombo(action).key;
    return combo;
}

}  // namespace mirvo::app
