#include "app/ui/EditPane.h"

#include "app/model/AppModel.h"

namespace mirvo::app {

EditPane::EditPane(AppModel& model, QWidget* parent) : PaneForm(parent), m_model(model) {
    setObjectName(QStringLiteral("EditPane"));
}

}  // namespace mirvo::app
