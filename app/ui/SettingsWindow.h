#pragma once
// The settings window: General, Recording and Shortcuts tabs at a fixed 640 × 600. One at most;
// "Preferences…" shows and raises it. GUI thread only.
#include <QWidget>

namespace mirvo::app {

class AppModel;

class SettingsWindow final : public QWidget {
    Q_OBJECT

  public:
    explicit SettingsWindow(AppModel& model, QWidget* parent = nullptr);

  private:
    AppModel& m_model;
};

}  // namespace mirvo::app
