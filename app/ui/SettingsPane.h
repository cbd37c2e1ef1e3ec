#pragma once
// The pane of one inspector tab: Edit, Camera, Style, Sound, Cards or Canvas, each a form of its
// own that scrolls by itself and follows the model's settings. GUI thread only.
#include <QWidget>

#include "app/model/SettingsTab.h"
#include "app/ui/EditPane.h"
#include "app/ui/MusicSection.h"

namespace mirvo::app {

class AppModel;

class SettingsPane final : public QWidget {
    Q_OBJECT

  public:
    // What the panes that reach outside the model use.
    struct Services {
        MusicSection::Services music;  // the Sound pane's music controls
        EditPane::Services edit;       // the Edit pane's language model status
    };

    SettingsPane(SettingsTab tab, AppModel& model, Services services, QWidget* parent = nullptr);

    SettingsTab tab() const { return m_tab; }
    // The tab's pane (EditPane, CameraPane, StylePane, SoundPane, CardsPane or CanvasPane).
    QWidget* content() const { return m_content; }

  private:
    SettingsTab m_tab;
    QWidget* m_content = nullptr;
};

}  // namespace mirvo::app
