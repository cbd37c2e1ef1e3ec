#pragma once
// The detail column with no recording selected: the mark, "Mirvo", what it does, the current
// combinations of the three recording commands and "Take the tour"; the model's error message in
// red under it (a hot key another application holds, a failed screenshot). GUI thread only.
#include <QWidget>

class QLabel;

namespace mirvo::app {

class AppStatus;
class MainWindowState;
class SettingsStore;

class EmptyStateView final : public QWidget {
    Q_OBJECT

  public:
    EmptyStateView(AppStatus& status, SettingsStore& settings, MainWindowState& window,
                   QWidget* parent = nullptr);

    // The combinations the chips show, Screen, Window and Area in order.
    QStringList chipCombos() const;

  private:
    void showCombos();
    void showError();

    AppStatus& m_status;
    SettingsStore& m_settings;
    MainWindowState& m_window;
    QLabel* m_combos[3] = {};
    QLabel* m_error = nullptr;
};

}  // namespace mirvo::app
