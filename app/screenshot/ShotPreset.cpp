#include "app/screenshot/ShotPreset.h"

#include <type_traits>

#include "app/model/settings/WallpaperCatalog.h"
#include "app/screenshot/AnnotationRenderer.h"

namespace mirvo::app {

namespace {

using Background = StyleSpec::Background;

ShotPreset look(const char* id, const char* name, Background background, double padding,
                double radius, double shadow, bool bare = false) {
    return {QString::fromLatin1(id), QString::fromLatin1(name),
            ShotStyle{std::move(background), padding, radius, shadow, bare}};
}

// The colour a background mostly shows, which decides how strong a shadow reads on it; an image
// is taken for dark.
std::string referenceColour(const Background& background) {
    return std::visit(
        [](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Background::LinearGradient>)
                return value.top;
            else if constexpr (std::is_same_v<T, Background::Color>)
                return value.hex;
            else if constexpr (std::is_same_v<T, Background::Image>)
                return "#000000";
            else if constexpr (std::is_same_v<T, Background::Gradient>)
                return value.colors.empty() ? "#000000" : value.colors.front();
            else if constexpr (std::is_same_v<T, Background::Radial>)
                return value.inner;
            else if constexpr (std::is_same_v<T, Background::Blobs>)
                return value.base;
            else
                return value.paper;
        },
        background.value);
}

ShotPreset wallpaperLook(QString id, QString name, const QString& path) {
    return {std::move(id), std::move(name),
            ShotStyle{Background::image(path.toStdString()), 0.08, 22, 0.55, false}};
}

std::vector<BackgroundPreset> joined(const std::vector<BackgroundPreset>& first,
                                     const std::vector<BackgroundPreset>& second) {
    std::vector<BackgroundPreset> both = first;
    both.insert(both.end(), second.begin(), second.end());
    return both;
}

}  // namespace

ShotPreset ShotPreset::matchVideo(const AppSettings& settings,
                                  const AppSettings::DesktopPicture& desktopPicture) {
    const StyleSpec spec = settings.styleSpec(desktopPicture);
    return {
        QStringLiteral("match"), QStringLiteral("Match video"),
        ShotStyle{spec.background, settings.padding, spec.cornerRadius, spec.shadowOpacity, false}};
}

const std::vector<ShotPreset>& ShotPreset::all() {
    static const std::vector<ShotPreset> looks{
        look("midnight", "Midnight", Background::linearGradient("#20242E", "#0B0D12"), 0.07, 22,
             0.55),
        look("paper", "Paper", Background::linearGradient("#F7F8FA", "#E8EAF0"), 0.06, 16, 0.3),
        look("indigo", "Indigo", Background::gradient({"#3B3486", "#6C63FF", "#22D3EE"}, 24), 0.085,
             24, 0.5),
        look("sunset", "Sunset", Background::gradient({"#F97316", "#EF4444", "#8B5CF6"}, 30), 0.085,
             24, 0.5),
        look("meadow", "Meadow", Background::gradient({"#059669", "#34D399", "#A7F3D0"}, 18), 0.08,
             22, 0.45),
        look("docs", "Docs", Background::color("#FFFFFF"), 0.035, 8, 0.18),
        look("bare", "Bare", Background::color("#000000"), 0, 0, 0, true),
    };
    return looks;
}

std::vector<ShotPreset> ShotPreset::catalogue(const std::vector<BackgroundPreset>& presets) {
    std::vector<ShotPreset> looks;
    looks.reserve(presets.size());
    for (const BackgroundPreset& preset : presets) {
        const double light = AnnotationRenderer::luminance(
            QString::fromStdString(referenceColour(preset.background)));
        looks.push_back({QStringLiteral("bg-") + QString::fromStdString(preset.id),
                         QString::fromStdString(preset.name),
                         ShotStyle{preset.background, 0.075, 20, light > 0.7 ? 0.3 : 0.5, false}});
    }
    return looks;
}

std::vector<ShotPreset> ShotPreset::wallpapers(WallpaperCatalog& catalog) {
    std::vector<ShotPreset> looks;
    if (auto desktop = catalog.desktopImageURL())
        looks.push_back(
            wallpaperLook(QStringLiteral("wp-desktop"), QStringLiteral("Your desktop"), *desktop));
    for (const WallpaperCatalog::Wallpaper& wallpaper : catalog.system())
        if (wallpaper.path)
            looks.push_back(wallpaperLook(wallpaper.id, wallpaper.name, *wallpaper.path));
    return looks;
}

const std::vector<ShotPreset>& ShotPreset::wallpapers() {
    static const std::vector<ShotPreset> looks = wallpapers(WallpaperCatalog::shared());
    return looks;
}

const std::vector<std::pair<QString, std::vector<ShotPreset>>>& ShotPreset::groups() {
    static const std::vector<std::pair<QString, std::vector<ShotPreset>>> groups{
        {QStringLiteral("Looks"), all()},
        {QStringLiteral("Gradients"),
         catalogue(joined(BackgroundCatalog::duos(), BackgroundCatalog::trios()))},
        {QStringLiteral("Mesh"),
         catalogue(joined(BackgroundCatalog::meshes(), BackgroundCatalog::radials()))},
        {QStringLiteral("Patterns"), catalogue(BackgroundCatalog::patterns())},
        {QStringLiteral("Solids"), catalogue(BackgroundCatalog::solids())},
        {QStringLiteral("Wallpapers"), wallpapers()},
    };
    return groups;
}

}  // namespace mirvo::app
