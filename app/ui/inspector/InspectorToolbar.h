#pragma once
// The inspector column's toolbar: the inspector's tab bar, 284 pixels wide, centred in a row as
// high as the main window's top bar. GUI thread only.
#include <QWidget>

namespace mirvo::app {

class InspectorTabBar;
class MainWindowState;

class InspectorToolbar final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kBarWidth = 284;

    explicit InspectorToolbar(MainWindowState& window, QWidget* parent = nullptr);

    InspectorTabBar* tabBar() const { return m_tabBar; }

  private:
    InspectorTabBar* m_tabBar;
};

}  // namespace mirvo::app
