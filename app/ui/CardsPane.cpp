#include "app/ui/CardsPane.h"

#include "app/model/AppModel.h"

namespace mirvo::app {

CardsPane::CardsPane(AppModel& model, QWidget* parent) : PaneForm(parent), m_model(model) {
    setObjectName(QStringLiteral("CardsPane"));
}

}  // namespace mirvo::app
