#pragma once
// The main window's detail column: the permission screen while the session lacks screen capture
// or input events; else the selected recording's layout; else the empty state. Without
// accessibility a notice above them says what that costs. GUI thread only.
#include <QWidget>

class QStackedWidget;

namespace mirvo::app {

class AccessibilityNotice;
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
    PermissionsView* permissions();
    SessionLayout* session();

    AppModel& m_model;
    LivePreviewEngine* m_engine;
    AccessibilityNotice* m_accessibilityNotice = nullptr;
    QStackedWidget* m_pages = nullptr;
    PermissionsView* m_permissions = nullptr;
    SessionLayout* m_session = nullptr;
    EmptyStateView* m_empty = nullptr;
};

}  // namespace mirvo::app
