#pragma once
// The sheet that gives a recording a title of its own or takes it away: the title field, a note,
// Cancel (Escape) and Save (the default, also Return in the field). It knows no model: it hands
// the text over exactly as entered and whoever opened it saves it. GUI thread only.
#include <QDialog>

#include "app/model/library/SessionItem.h"

class QAbstractButton;
class QLineEdit;

namespace mirvo::app {

class RenameDialog final : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kWidth = 380;

    // Filled from `item`: its title, or nothing with its date text showing as the hint.
    RenameDialog(const SessionItem& item, QWidget* parent);

    // What the field holds now.
    QString title() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  signals:
    // Save, or Return: the field's text as it stands; the dialog then closes.
    void saved(const QString& title);

  private:
    QLineEdit* m_title = nullptr;
    QAbstractButton* m_save = nullptr;
};

}  // namespace mirvo::app
