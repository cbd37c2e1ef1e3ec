#include "app/ui/CameraPane.h"

#include "app/model/AppModel.h"

namespace mirvo::app {

CameraPane::CameraPane(AppModel& model, QWidget* parent) : PaneForm(parent), m_model(model) {
    setObjectName(QStringLiteral("CameraPane"));
}

}  // namespace mirvo::app
