#include "app/ui/WelcomeSheet.h"

#include "app/model/AppModel.h"

namespace mirvo::app {

WelcomeSheet::WelcomeSheet(AppModel& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setObjectName(QStringLiteral("welcomeSheet"));
}

}  // namespace mirvo::app
