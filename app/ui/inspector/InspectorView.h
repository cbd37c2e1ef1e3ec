#pragma once
// The inspector column's content under its tab bar: a hairline, then the pane of the model's
// inspector tab. Each of the six panes is built once, when its tab is first shown, and follows the
// model; the column shows the one of the current tab and puts no scrolling of its own around it.
// GUI thread only.
#include <QDialog>
#include <QWidget>
#include <array>
#include <functional>

#include "app/model/settings/SettingsTab.h"
#include "app/ui/inspector/SettingsPane.h"

class QStackedWidget;

namespace mirvo::app {

class AppModel;

class InspectorView final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 300;
    // Makes the online music search sheet with the given parent; empty: no search.
    using MusicSearchSheet = std::function<QDialog*(QWidget* parent)>;

    InspectorView(AppModel& model, MusicSearchSheet musicSearch, QWidget* parent = nullptr);

    // The pane shown now (see makeSettingsPane).
    QWidget* currentPane() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void showTab();

    AppModel& m_model;
    QStackedWidget* m_panes = nullptr;
    SettingsPaneServices m_services;
    std::array<QWidget*, kAllSettingsTabs.size()> m_built{};  // by tab, once shown
};

}  // namespace mirvo::app
