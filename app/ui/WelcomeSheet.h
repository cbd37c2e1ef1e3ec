#pragma once
// The first-run introduction: four pages on the application's background, Skip, page dots and
// Next / Start. Finishing or skipping stores "welcomeShown". GUI thread only.
#include <QDialog>

namespace mirvo::app {

class AppModel;

class WelcomeSheet final : public QDialog {
    Q_OBJECT

  public:
    explicit WelcomeSheet(AppModel& model, QWidget* parent = nullptr);

  private:
    AppModel& m_model;
};

}  // namespace mirvo::app
