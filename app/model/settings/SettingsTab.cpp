#include "app/model/settings/SettingsTab.h"

#include <cstddef>

namespace mirvo::app {

namespace {
constexpr std::array<std::string_view, 6> kTitles = {"Edit",  "Camera", "Style",
                                                     "Sound", "Cards",  "Canvas"};
}

std::string_view rawValue(SettingsTab tab) {
    return kTitles[static_cast<std::size_t>(tab)];
}

std::optional<SettingsTab> settingsTabFromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < kTitles.size(); ++i)
        if (kTitles[i] == raw) return static_cast<SettingsTab>(i);
    return std::nullopt;
}

}  // namespace mirvo::app
