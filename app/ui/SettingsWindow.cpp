#include "app/ui/SettingsWindow.h"

#include "app/model/AppModel.h"

namespace mirvo::app {

SettingsWindow::SettingsWindow(AppModel& model, QWidget* parent)
    : QWidget(parent, Qt::Window), m_model(model) {
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QStringLiteral("Settings"));
    setFixedSize(640, 600);
}

}  // namespace mirvo::app
