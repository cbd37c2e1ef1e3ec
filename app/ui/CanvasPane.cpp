#include "app/ui/CanvasPane.h"

#include "app/model/AppModel.h"

namespace mirvo::app {

CanvasPane::CanvasPane(AppModel& model, QWidget* parent) : PaneForm(parent), m_model(model) {
    setObjectName(QStringLiteral("CanvasPane"));
}

}  // namespace mirvo::app
