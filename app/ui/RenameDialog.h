#pragma once
// The sheet that edits a recording's title: a window-modal dialog with the title field, Save
// (the default) and Cancel. It knows no model: the window fills it and acts on its answer.
// GUI thread only.
#include <QDialog>

class QLabel;
class QLineEdit;

namespace mirvo::app {

class RenameDialog final : public QDialog {
    Q_OBJECT

  public:
    explicit RenameDialog(QWidget* parent);

    // Shows `title` selected for typing over; `name` is what the recording is called now, shown
    // as the hint when the title is empty.
    void setRecording(const QString& title, const QString& name);
    QString title() const;

  private:
    QLineEdit* m_title = nullptr;
};

}  // namespace mirvo::app
