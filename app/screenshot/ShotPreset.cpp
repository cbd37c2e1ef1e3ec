#include "app/screenshot/ShotPreset.h"

namespace mirvo::app {

ShotPreset ShotPreset::matchVideo(const AppSettings& settings,
                                  const AppSettings::DesktopPicture& desktopPicture) {
    const StyleSpec spec = settings.styleSpec(desktopPicture);
    return {QStringLiteral("match"), QStringLiteral("Match video"),
            ShotStyle{spec.background, settings.padding, spec.cornerRadius, spec.shadowOpacity,
                      false}};
}

}  // namespace mirvo::app
