#pragma once
// The application's window until the main window is built: the user's recordings, newest first,
// with a search field; File, Edit and Help menus (rename, move to the Trash, share the export,
// undo and redo by name, the update check and the About window); the rename sheet while the model
// renames; the share menu when the model asks for it; the model's error note, toast and permission
// hint. It holds no state of its own beyond what shows the model's. GUI thread only.
#include <QMainWindow>
#include <optional>

#include "app/model/SessionItem.h"

class QAction;
class QLabel;
class QLineEdit;
class QTimer;
class QTreeWidget;

namespace mirvo::app {

class AppModel;
class RenameDialog;

class LibraryWindow final : public QMainWindow {
    Q_OBJECT

  public:
    // How long a toast shows before the window sets it back to none.
    static constexpr int kToastMs = 2'200;

    explicit LibraryWindow(AppModel& model, QWidget* parent = nullptr);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildMenus();
    // Lists the model's library as its search filters it and marks the selected recording.
    void showList();
    // Marks the selected recording's row and enables what acts on it.
    void showSelection();
    void showUndo();
    void showError();
    void showHint();
    void showRenaming();
    void showToast();
    void placeToast();
    void rename(const std::optional<SessionItem>& item);
    void moveToTrash(const std::optional<SessionItem>& item);
    void showRowMenu(const QPoint& at);

    AppModel& m_model;
    QLineEdit* m_search = nullptr;
    QTreeWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_toast = nullptr;
    QTimer* m_toastTimer = nullptr;
    RenameDialog* m_renameDialog = nullptr;
    QAction* m_renameAction = nullptr;
    QAction* m_trashAction = nullptr;
    QAction* m_shareAction = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    bool m_showing = false;  // the list is being rebuilt: its row changes are not the user's
};

}  // namespace mirvo::app
