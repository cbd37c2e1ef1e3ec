#pragma once
// The first window of the application until the main window is built: the user's recordings,
// newest first, with a search field. GUI thread only.
#include <QMainWindow>

class QLineEdit;
class QTreeWidget;

namespace mirvo::app {

class AppModel;

class LibraryWindow final : public QMainWindow {
    Q_OBJECT

  public:
    explicit LibraryWindow(AppModel& model, QWidget* parent = nullptr);

  private:
    // Lists the model's library as its search filters it and marks the selected recording.
    void showList();

    AppModel& m_model;
    QLineEdit* m_search = nullptr;
    QTreeWidget* m_list = nullptr;
    bool m_showing = false;  // the list is being rebuilt: its row changes are not the user's
};

}  // namespace mirvo::app
