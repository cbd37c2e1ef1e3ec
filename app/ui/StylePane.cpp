#include "app/ui/StylePane.h"

#include "app/model/AppModel.h"

namespace mirvo::app {

StylePane::StylePane(AppModel& model, QWidget* parent) : PaneForm(parent), m_model(model) {
    setObjectName(QStringLiteral("StylePane"));
}

}  // namespace mirvo::app
