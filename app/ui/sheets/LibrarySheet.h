#pragma once
// The list of every recording as a sheet over the main window: a search bound to the model's
// search text, the recordings it finds (or why there are none), and the record bar at its foot.
// Choosing a row selects that recording and closes the sheet; its context menu renames, shows or
// trashes it. The sheet keeps nothing of its own: the rows, the search and the selection are the
// model's. GUI thread only.
#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QStackedWidget;

namespace mirvo::app {

class AppModel;
class LibraryListModel;

class LibrarySheet final : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 520;

    LibrarySheet(AppModel& model, QWidget* parent);
    ~LibrarySheet() override;

    QLineEdit* searchField() const { return m_search; }
    QListView* list() const { return m_list; }
    LibraryListModel* rows() const { return m_rows; }
    // The empty state's title and line, or the list when there are rows.
    bool showsEmptyState() const;
    QString emptyTitle() const;
    QString emptyLine() const;

    // The context menu of the list's row `row`, for the caller to run and delete.
    std::unique_ptr<QMenu> rowMenu(int row);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* makeHeader();
    QWidget* makeEmptyState();
    void showRows();
    void showSelection();
    void selectionChangedByUser();

    AppModel& m_model;
    LibraryListModel* m_rows = nullptr;
    QLineEdit* m_search = nullptr;
    QStackedWidget* m_body = nullptr;
    QListView* m_list = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyLine = nullptr;
    // Set while the sheet itself moves the list's selection: only the user's moves choose.
    bool m_following = false;
};

}  // namespace mirvo::app
