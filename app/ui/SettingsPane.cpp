#include "app/ui/SettingsPane.h"

#include <utility>

#include "app/ui/CameraPane.h"
#include "app/ui/CanvasPane.h"
#include "app/ui/CardsPane.h"
#include "app/ui/SoundPane.h"
#include "app/ui/StylePane.h"

namespace mirvo::app {

QWidget* makeSettingsPane(SettingsTab tab, AppModel& model, SettingsPaneServices services,
                          QWidget* parent) {
    switch (tab) {
        case SettingsTab::edit:
            return new EditPane(model, std::move(services.edit), parent);
        case SettingsTab::camera:
            return new CameraPane(model, parent);
        case SettingsTab::style:
            return new StylePane(model, parent);
        case SettingsTab::sound:
            return new SoundPane(model, std::move(services.music), parent);
        case SettingsTab::cards:
            return new CardsPane(model, parent);
        case SettingsTab::canvas:
            return new CanvasPane(model, parent);
    }
    return nullptr;
}

}  // namespace mirvo::app
