#include "app/ui/SettingsPane.h"

#include <QVBoxLayout>
#include <utility>

#include "app/ui/CameraPane.h"
#include "app/ui/CanvasPane.h"
#include "app/ui/CardsPane.h"
#include "app/ui/SoundPane.h"
#include "app/ui/StylePane.h"

namespace mirvo::app {

SettingsPane::SettingsPane(SettingsTab tab, AppModel& model, Services services, QWidget* parent)
    : QWidget(parent), m_tab(tab) {
    setObjectName(QString::fromUtf8(rawValue(tab)).toLower() + QStringLiteral("Pane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    switch (tab) {
        case SettingsTab::edit:
            m_content = new EditPane(model, std::move(services.edit), this);
            break;
        case SettingsTab::camera:
            m_content = new CameraPane(model, this);
            break;
        case SettingsTab::style:
            m_content = new StylePane(model, this);
            break;
        case SettingsTab::sound:
            m_content = new SoundPane(model, std::move(services.music), this);
            break;
        case SettingsTab::cards:
            m_content = new CardsPane(model, this);
            break;
        case SettingsTab::canvas:
            m_content = new CanvasPane(model, this);
            break;
    }
    column->addWidget(m_content);
}

}  // namespace mirvo::app
