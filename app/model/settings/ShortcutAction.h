#pragma once
// The thirteen commands the user can rebind. A changed combination is stored in
// AppSettings::shortcuts under the action's raw value (its case name); an action without an
// entry uses its default combination.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/KeyCombo.h"

namespace mirvo::app {

enum class ShortcutAction {
    toggleRecording,
    capturePanel,
    recordScreen,
    recordWindow,
    recordArea,
    screenshotScreen,
    screenshotWindow,
    screenshotArea,
    scrollingCapture,
    recordings,
    exportVideo,
    copyVideo,
    toggleSidebar,
};

// In declaration order, the order of conflicts and of the shortcut lists.
inline constexpr std::array kAllShortcutActions = {
    ShortcutAction::toggleRecording,  ShortcutAction::capturePanel,
    ShortcutAction::recordScreen,     ShortcutAction::recordWindow,
    ShortcutAction::recordArea,       ShortcutAction::screenshotScreen,
    ShortcutAction::screenshotWindow, ShortcutAction::screenshotArea,
    ShortcutAction::scrollingCapture, ShortcutAction::recordings,
    ShortcutAction::exportVideo,      ShortcutAction::copyVideo,
    ShortcutAction::toggleSidebar,
};

// The case name, e.g. "toggleRecording".
std::string_view rawValue(ShortcutAction action);
// What the Shortcuts tab calls it, e.g. "Start / stop recording".
std::string_view title(ShortcutAction action);
// Whether the action works from any application (a system-wide hot key) rather than as a menu
// key of this one: true for toggleRecording and capturePanel only.
bool isGlobal(ShortcutAction action);

// The actions under one heading of the Shortcuts tab.
struct ShortcutGroup {
    std::string_view title;
    std::vector<ShortcutAction> actions;
};
// "Anywhere", "Record", "Screenshot", "Editor", in this order; every action is in exactly one.
const std::vector<ShortcutGroup>& shortcutGroups();

// The action with exactly this case name, or none.
std::optional<ShortcutAction> shortcutActionFromRawValue(std::string_view raw);

// The combination an action has until the user changes it (key name in lower case).
KeyCombo defaultCombo(ShortcutAction action);

// The combination an action has under this table of shortcuts (AppSettings::shortcuts): its
// entry, else its default.
KeyCombo effectiveCombo(const std::map<std::string, KeyCombo>& shortcuts, ShortcutAction action);
// The combination a global hot key grabs: the effective one, its key replaced by the default
// combination's key (R, 5) when it has no keysym to grab (hotkeyKeysym); the modifiers stay.
KeyCombo hotkeyCombo(const std::map<std::string, KeyCombo>& shortcuts, ShortcutAction action);

}  // namespace mirvo::app
