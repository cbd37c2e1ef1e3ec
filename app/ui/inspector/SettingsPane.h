#pragma once
// The pane of one inspector tab: Edit, Camera, Style, Sound, Cards or Canvas, each a form of its
// own that scrolls by itself and follows the model's settings. GUI thread only.
#include <QWidget>

#include "app/model/settings/SettingsTab.h"
#include "app/ui/inspector/EditPane.h"
#include "app/ui/inspector/MusicSection.h"

namespace mirvo::app {

class AppModel;

// What the panes that reach outside the model use.
struct SettingsPaneServices {
    MusicSection::Services music;  // the Sound pane's music controls
    EditPane::Services edit;       // the Edit pane's language model status
};

// The tab's pane (EditPane, CameraPane, StylePane, SoundPane, CardsPane or CanvasPane), named
// after its tab's title ("SoundPane").
QWidget* makeSettingsPane(SettingsTab tab, AppModel& model, SettingsPaneServices services,
                          QWidget* parent);

}  // namespace mirvo::app
