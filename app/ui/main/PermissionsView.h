#pragma once
// What the detail column shows while the desktop session lacks something recording needs: the
// screen capture of an X11 session and input events; and accessibility, which only sharpens the
// zooms. Each row has its state and, when missing, what to do: Accessibility's "Enable…" switches
// the session's accessibility on, the others' "How to…" say what the user can do. "Restart Mirvo"
// starts a new instance and quits this one. The rows follow the model's permission poll. GUI thread
// only.
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace mirvo::app {

class PermissionMonitor;

// The three grants in this desktop's terms: every view that lists them names them alike.
inline constexpr char kScreenGrantTitle[] = "Screen capture (X11 session)";
inline constexpr char kScreenGrantDetail[] = "the footage itself";
inline constexpr char kInputGrantTitle[] = "Input events";
inline constexpr char kInputGrantDetail[] = "clicks & typing drive the automatic edit";
inline constexpr char kAccessibilityGrantTitle[] = "Accessibility";
inline constexpr char kAccessibilityGrantDetail[] = "knows what you clicked, to frame zooms";

class PermissionsView final : public QWidget {
    Q_OBJECT

  public:
    explicit PermissionsView(PermissionMonitor& permissions, QWidget* parent = nullptr);

  private:
    struct Row {
        QLabel* status = nullptr;
        QPushButton* button = nullptr;
    };
    Row addRow(QVBoxLayout* card, const QString& title, const QString& detail,
               const QString& action, const QString& name);
    void showPermissions();
    void say(const QString& text);

    PermissionMonitor& m_permissions;
    Row m_screen, m_input, m_accessibility;
    QLabel* m_answer = nullptr;  // what a button found out
};

}  // namespace mirvo::app
