#include "app/model/settings/ShortcutAction.h"

#include <cstddef>

#include "app/model/settings/ShortcutKeys.h"

namespace mirvo::app {

namespace {

struct Entry {
    std::string_view name;
    std::string_view title;
    std::string_view key;
    bool command, shift, option, control;
};

// Indexed by the action.
constexpr std::array<Entry, 13> kActions = {{
    {"toggleRecording", "Start / stop recording", "r", true, false, true, false},
    {"capturePanel", "Capture panel", "5", true, false, true, false},
    {"recordScreen", "Record screen", "n", true, false, false, false},
    {"recordWindow", "Record a window", "n", true, true, false, false},
    {"recordArea", "Record an area", "n", true, false, true, false},
    {"screenshotScreen", "Screenshot screen", "1", true, false, false, true},
    {"screenshotWindow", "Screenshot a window", "2", true, false, false, true},
    {"screenshotArea", "Screenshot an area", "3", true, false, false, true},
    {"scrollingCapture", "Scrolling capture", "4", true, false, false, true},
    {"recordings", "Recordings", "l", true, false, false, false},
    {"exportVideo", "Export video", "e", true, false, false, false},
    {"copyVideo", "Copy video to clipboard", "c", true, true, false, false},
    {"toggleSidebar", "Show / hide settings sidebar", "i", true, false, true, false},
}};

}  // namespace

std::string_view rawValue(ShortcutAction action) {
    return kActions[static_cast<std::size_t>(action)].name;
}

std::string_view title(ShortcutAction action) {
    return kActions[static_cast<std::size_t>(action)].title;
}

bool isGlobal(ShortcutAction action) {
    return action == ShortcutAction::toggleRecording || action == ShortcutAction::capturePanel;
}

const std::vector<ShortcutGroup>& shortcutGroups() {
    using enum ShortcutAction;
    static const std::vector<ShortcutGroup> groups = {
        {"Anywhere", {toggleRecording, capturePanel}},
        {"Record", {recordScreen, recordWindow, recordArea}},
        {"Screenshot", {screenshotScreen, screenshotWindow, screenshotArea, scrollingCapture}},
        {"Editor", {recordings, exportVideo, copyVideo, toggleSidebar}},
    };
    return groups;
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
    if (!hotkeyKeysym(combo)) combo.key = defaultCombo(action).key;
    return combo;
}

}  // namespace mirvo::app
