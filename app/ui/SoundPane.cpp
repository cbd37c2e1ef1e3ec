#include "app/ui/SoundPane.h"

#include "app/model/AppModel.h"

namespace mirvo::app {

SoundPane::SoundPane(AppModel& model, MusicSection::Services music, QWidget* parent)
    : PaneForm(parent), m_model(model) {
    setObjectName(QStringLiteral("SoundPane"));
    (void)music;
}

}  // namespace mirvo::app
