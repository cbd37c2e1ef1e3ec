#pragma once
// The user's recordings, newest first, under a search field bound to the model's search text;
// an empty library says where recordings are looked for. Choosing a row (a click, Return) selects
// that recording and says so; its context menu renames it or moves it to the Trash. GUI thread
// only.
#include <QWidget>

class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace mirvo::app {

class AppModel;

class LibraryList final : public QWidget {
    Q_OBJECT

  public:
    explicit LibraryList(AppModel& model, QWidget* parent = nullptr);

  signals:
    // The user chose a recording, now selected in the model.
    void chosen();

  private:
    void showList();
    void showSelection();
    void choose(const QTreeWidgetItem* row);
    void showRowMenu(const QPoint& at);

    AppModel& m_model;
    QLineEdit* m_search = nullptr;
    QTreeWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
    bool m_showing = false;  // the list is being rebuilt: its row changes are not the user's
};

}  // namespace mirvo::app
