#pragma once
// The six tabs of the editing inspector. The chosen tab is remembered across launches as its raw
// value, which is also its title.
#include <array>
#include <optional>
#include <string_view>

namespace mirvo::app {

enum class SettingsTab { edit, camera, style, sound, cards, canvas };

// In the order the tab bar shows them.
inline constexpr std::array kAllSettingsTabs = {SettingsTab::edit,  SettingsTab::camera,
                                                SettingsTab::style, SettingsTab::sound,
                                                SettingsTab::cards, SettingsTab::canvas};

// "Edit", "Camera", "Style", "Sound", "Cards", "Canvas".
std::string_view rawValue(SettingsTab tab);
// The tab whose title is exactly this text (case-sensitive), or none.
std::optional<SettingsTab> settingsTabFromRawValue(std::string_view raw);

}  // namespace mirvo::app
