#pragma once
// The application's window until the main window is built: the user's recordings, newest first,
// with a search field; File, Edit and Help menus (record a display, a window or an area and stop,
// export the selected recording as a video or a GIF and cancel, rename, move to the Trash, share
// the export, undo and redo by name, the update check and the About window); what is under way
// (a take, an export) in the status bar; the rename sheet while the model
// renames; the share menu when the model asks for it; the model's error note, toast and permission
// hint; beside the list, the live preview of the selected recording when the window is given the
// preview engine, with the recording's music controls under it. It holds no state of its own
// beyond what shows the model's. GUI thread only.
#include <QMainWindow>
#include <functional>
#include <optional>
#include <vector>

#include "app/model/SessionItem.h"
#include "app/ui/TrayIcon.h"

class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QTimer;
class QTreeWidget;

namespace mirvo::app {

class AppModel;
class LivePreviewEngine;
class LivePreviewPane;
class MusicSection;
class RenameDialog;

class LibraryWindow final : public QMainWindow {
    Q_OBJECT

  public:
    // How long a toast shows before the window sets it back to none.
    static constexpr int kToastMs = 2'200;

    // The windows a take may record, asked each time the window list opens; none: the list
    // says there are none.
    using WindowList = std::function<std::vector<TrayIcon::WindowChoice>()>;

    // Makes the online music search sheet with the given parent; empty: no search.
    using MusicSearchSheet = std::function<QDialog*(QWidget* parent)>;

    // `preview`: the model's preview engine, which outlives the window; none shows no preview
    // and no music controls.
    explicit LibraryWindow(AppModel& model, WindowList windows = {},
                           LivePreviewEngine* preview = nullptr, MusicSearchSheet musicSearch = {},
                           QWidget* parent = nullptr);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildMenus();
    // Lists the model's library as its search filters it and marks the selected recording.
    void showList();
    // Marks the selected recording's row and enables what acts on it.
    void showSelection();
    void showUndo();
    // Shows the preview and the music while a recording is selected, the preview at the shape of
    // the edit's canvas.
    void showPreview();
    void showError();
    void showHint();
    void showRenaming();
    void showToast();
    void placeToast();
    void rename(const std::optional<SessionItem>& item);
    void moveToTrash(const std::optional<SessionItem>& item);
    void showRowMenu(const QPoint& at);
    // Enables the record, stop and export commands for the phase and says what is under way.
    void showPhase();
    // The selected recording as a GIF: from its export when that is current, else after a render.
    void exportGif();

    AppModel& m_model;
    QLineEdit* m_search = nullptr;
    QTreeWidget* m_list = nullptr;
    LivePreviewPane* m_preview = nullptr;
    QWidget* m_music = nullptr;  // the music controls with their title
    QLabel* m_empty = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_toast = nullptr;
    QTimer* m_toastTimer = nullptr;
    RenameDialog* m_renameDialog = nullptr;
    QAction* m_renameAction = nullptr;
    QAction* m_trashAction = nullptr;
    QAction* m_shareAction = nullptr;
    std::vector<QAction*> m_recordActions;
    QAction* m_stopAction = nullptr;
    QAction* m_exportAction = nullptr;
    QAction* m_gifAction = nullptr;
    QAction* m_cancelExportAction = nullptr;
    QLabel* m_status = nullptr;
    WindowList m_windows;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    bool m_showing = false;  // the list is being rebuilt: its row changes are not the user's
};

}  // namespace mirvo::app
