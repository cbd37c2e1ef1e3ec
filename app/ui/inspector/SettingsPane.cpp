#include "app/ui/inspector/SettingsPane.h"

#include <utility>

#include "app/model/AppModel.h"
#include "app/ui/inspector/CameraPane.h"
#include "app/ui/inspector/CanvasPane.h"
#include "app/ui/inspector/CardsPane.h"
#include "app/ui/inspector/SoundPane.h"
#include "app/ui/inspector/StylePane.h"

namespace mirvo::app {

QWidget* makeSettingsPane(SettingsTab tab, AppModel& model, SettingsPaneServices services,
                          QWidget* parent) {
    switch (tab) {
        case SettingsTab::edit:
            return new EditPane(model.settingsStore(), std::move(services.edit), parent);
        case SettingsTab::camera:
            return new CameraPane(model.settingsStore(), parent);
        case SettingsTab::style:
            return new StylePane(model.settingsStore(), parent);
        case SettingsTab::sound:
            return new SoundPane(model, std::move(services.music), parent);
        case SettingsTab::cards:
            return new CardsPane(model, parent);
        case SettingsTab::canvas:
            return new CanvasPane(model.settingsStore(), parent);
    }
    return nullptr;
}

}  // namespace mirvo::app
