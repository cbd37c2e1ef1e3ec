#pragma once
// The model's alerts as message boxes over the application's window. The window is made after the
// model that owns this service, so it is handed over later; until then alerts have no parent.
// GUI thread only.
#include <QPointer>
#include <QWidget>

#include "app/model/AppServices.h"

namespace mirvo::app {

class WidgetAlerts final : public AlertService {
  public:
    // The window alerts are shown over and brought to the front with; may be destroyed first.
    void setWindow(QWidget* window) { m_window = window; }

    // Raises the window, then runs a modal warning with the alert's buttons, the first the
    // default; answers the index of the button pressed, -1 when none was.
    int runAlert(const Alert& alert) override;
    void activateApplication() override;

  private:
    QPointer<QWidget> m_window;
};

}  // namespace mirvo::app
