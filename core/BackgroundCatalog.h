#pragma once
// The built-in canvas backgrounds: 62 named presets in six groups. Settings store a preset's id.
// The lists are built once and read-only; safe to share between threads.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "StyleSpec.h"

namespace mirvo {

struct BackgroundPreset {
    std::string id;    // stable key stored in settings
    std::string name;  // label shown in galleries
    StyleSpec::Background background;
};

namespace BackgroundCatalog {

const std::vector<BackgroundPreset>& duos();      // 12
const std::vector<BackgroundPreset>& trios();     // 8
const std::vector<BackgroundPreset>& meshes();    // 8
const std::vector<BackgroundPreset>& radials();   // 16
const std::vector<BackgroundPreset>& patterns();  // 10
const std::vector<BackgroundPreset>& solids();    // 8
// The six groups joined in the order above.
const std::vector<BackgroundPreset>& all();

// The first preset whose id matches exactly (case-sensitive).
std::optional<BackgroundPreset> preset(std::string_view id);

}  // namespace BackgroundCatalog

}  // namespace mirvo
