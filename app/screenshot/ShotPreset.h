#pragma once
// The looks a screenshot can be framed in: hand-made ones, one per built-in video background, one
// per installed wallpaper and the desktop picture, and the look that follows the recording style
// of the settings. The lists are built once, on first use, on the GUI thread.
#include <QString>
#include <utility>
#include <vector>

#include "app/model/settings/AppSettings.h"
#include "app/screenshot/ShotComposer.h"
#include "core/BackgroundCatalog.h"

namespace mirvo::app {

class WallpaperCatalog;

struct ShotPreset {
    QString id;
    QString name;
    ShotStyle style;

    // "Match video": the settings' recording background, padding, corner radius and shadow.
    // `desktopPicture` answers the desktop picture's file for the "desktop" background.
    static ShotPreset matchVideo(const AppSettings& settings,
                                 const AppSettings::DesktopPicture& desktopPicture);
    // The hand-made looks, the group "Looks".
    static const std::vector<ShotPreset>& all();
    // (group name, looks) in the order the group menu lists them.
    static const std::vector<std::pair<QString, std::vector<ShotPreset>>>& groups();
    // The desktop picture's look, when it is a readable image, then one per installed wallpaper.
    static const std::vector<ShotPreset>& wallpapers();
    // The same looks of `catalog`, built afresh.
    static std::vector<ShotPreset> wallpapers(WallpaperCatalog& catalog);
    // One look per background preset, in the same order.
    static std::vector<ShotPreset> catalogue(const std::vector<BackgroundPreset>& presets);
};

}  // namespace mirvo::app
