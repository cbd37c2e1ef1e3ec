#pragma once
// The inspector column's tab bar: one button per inspector tab, the model's tab checked; pressing
// one makes it the model's tab. GUI thread only.
#include <QWidget>

class QButtonGroup;

namespace mirvo::app {

class AppModel;

class InspectorToolbar final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kBarWidth = 284;

    explicit InspectorToolbar(AppModel& model, QWidget* parent = nullptr);

  private:
    void showTab();

    AppModel& m_model;
    QButtonGroup* m_tabs = nullptr;
};

}  // namespace mirvo::app
