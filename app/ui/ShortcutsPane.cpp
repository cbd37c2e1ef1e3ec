#include "app/ui/ShortcutsPane.h"

#include "app/model/AppModel.h"

namespace mirvo::app {

ShortcutsPane::ShortcutsPane(AppModel& model, QWidget* parent) : PaneForm(parent), m_model(model) {
    setObjectName(QStringLiteral("ShortcutsPane"));
}

}  // namespace mirvo::app
