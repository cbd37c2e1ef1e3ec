#pragma once
// The parts of the model the capture panel takes, in one place for every owner of the panel (the
// executable, the day bench, the tests).
#include "app/model/AppModel.h"
#include "app/ui/capture/CaptureHUDController.h"

namespace mirvo::app {

inline CaptureHUDController::Parts captureHUDParts(AppModel& model) {
    return {.status = model.status(),
            .settings = model.settingsStore(),
            .takes = model.takes(),
            .captureTools = model.captureTools(),
            .window = model.mainWindowState()};
}

}  // namespace mirvo::app
