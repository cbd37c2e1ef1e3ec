#pragma once
// The inspector's tab bar: one painted item per inspector tab, its symbol over its title, all of
// equal width. The model's tab is drawn in the tab's colours, on a tinted top-rounded background
// with an underline; clicking an item makes its tab the model's, also when it already is. GUI
// thread only.
#include <QColor>
#include <QList>
#include <QWidget>
#include <vector>

#include "app/model/settings/SettingsTab.h"
#include "app/ui/kit/IconSet.h"

class QAbstractButton;

namespace mirvo::app {

class MainWindowState;

// The tab's two colours: the symbol's gradient from top to bottom, the underline's from leading
// to trailing; the first also tints the selected item.
QList<QColor> tabColors(SettingsTab tab);
IconSet::Symbol tabSymbol(SettingsTab tab);

class InspectorTabBar final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kHeight = 46;

    explicit InspectorTabBar(MainWindowState& window, QWidget* parent = nullptr);

    // The item of `tab`, a button named "<Title> tab", checked while it is the model's tab.
    QAbstractButton* item(SettingsTab tab) const;

  private:
    void showTab();

    MainWindowState& m_window;
    std::vector<QAbstractButton*> m_items;
};

}  // namespace mirvo::app
