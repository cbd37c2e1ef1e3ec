#pragma once
// The main window's detail column: the permission screen while the session lacks screen capture,
// input events or accessibility; else the selected recording's layout; else the empty state.
// GUI thread only.
#include <QWidget>

class QStackedWidget;

namespace mirvo::app {

class AppModel;
class EmptyStateView;
class LivePreviewEngine;
class PermissionsView;
class SessionLayout;

class DetailView final : public QWidget {
    Q_OBJECT

  public:
    // `engine`: the model's preview engine; none shows no recording (only in tests of the rest).
    DetailView(AppModel& model, LivePreviewEngine* engine, QWidget* parent = nullptr);

    // What the column shows now.
    QWidget* current() const;

  private:
    void choose();

    AppModel& m_model;
    QStackedWidget* m_pages = nullptr;
    PermissionsView* m_permissions = nullptr;
    SessionLayout* m_session = nullptr;
    EmptyStateView* m_empty = nullptr;
};

}  // namespace mirvo::app
