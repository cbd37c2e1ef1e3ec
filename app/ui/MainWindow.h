#pragma once
// The application's window: "Mirvo", 1180 × 760 at first (never under 900 × 560), its frame kept
// under "MirvoMain" and restored by the next window; the main view as content; the File, Edit and
// Help menus (record a display, a window or an area and stop, export the selected recording as a
// video or a GIF and cancel, rename, move to the Trash, share the export, undo and redo by name,
// the update check and the About window). Closing it only hides it: the application runs on. It
// hands itself to the model, which fits it to its content. GUI thread only.
#include <QMainWindow>
#include <QString>
#include <functional>
#include <vector>

#include "app/model/MainWindowHost.h"
#include "app/ui/MainView.h"
#include "app/ui/TrayIcon.h"

class QAction;

namespace mirvo::app {

class AppModel;
class Clock;
class LivePreviewEngine;

class MainWindow final : public QMainWindow, public MainWindowHost {
    Q_OBJECT

  public:
    static constexpr int kWidth = 1180, kHeight = 760;
    static constexpr int kMinWidth = 900, kMinHeight = 560;
    static const QString kFrameKey;  // "MirvoMain"

    struct Options {
        // The windows a take may record, asked each time the window list opens.
        std::function<std::vector<TrayIcon::WindowChoice>()> windows;
        MainView::MusicSearchSheet musicSearch;
        // The settings file that keeps the frame; empty: the application's own settings.
        QString frameFile;
    };

    // `engine`: the model's preview engine; none shows no recording.
    MainWindow(AppModel& model, Clock& clock, LivePreviewEngine* engine, Options options = {},
               QWidget* parent = nullptr);
    ~MainWindow() override;

    MainView* view() const { return m_view; }

    // Shows the window in front (a later start handed over a bundle, the tray asked for it).
    void present();

    std::optional<MainWindowGeometry> mainWindowGeometry() const override;
    void setMainWindowFrame(const WindowFrame& frame, bool animated) override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void buildMenus();
    void showSelection();
    void showUndo();
    void showPhase();
    // The selected recording as a GIF: from its export when that is current, else after a render.
    void exportGif();
    void saveFrame() const;

    AppModel& m_model;
    Options m_options;
    MainView* m_view = nullptr;
    QAction* m_renameAction = nullptr;
    QAction* m_trashAction = nullptr;
    QAction* m_shareAction = nullptr;
    std::vector<QAction*> m_recordActions;
    QAction* m_stopAction = nullptr;
    QAction* m_exportAction = nullptr;
    QAction* m_gifAction = nullptr;
    QAction* m_cancelExportAction = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    bool m_fitScheduled = false;
};

}  // namespace mirvo::app
