#pragma once
// The main window's menu bar. File: record the display under the pointer, a window or an area, or
// a chosen display (with two screens or more), stop; the recordings; export the selected recording
// as a video or a GIF, copy or share its export, cancel an export; close the window and quit.
// Screenshot: a screenshot of the screen, a window or an area, a scrolling capture, and the capture
// panel, all of them at any time. Edit: undo and redo by name, rename and delete the selected
// recording. View: the settings sidebar and the six inspector tabs. Help: the welcome tour, the
// support page, the update check and the About window. Titles, enabled states and shortcuts follow
// the model: the rebindable shortcuts come from the settings' table at every change of it; a
// combination two items want goes to the first in menu order. The enabled states follow the phase's
// kind, never its progress. GUI thread only; the window owns it.
// Edit ends with "Preferences…", which opens the settings window.
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QUrl>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/settings/ShortcutAction.h"
#include "app/model/system/BuildInfo.h"
#include "app/ui/settings/SettingsWindow.h"
#include "core/KeyCombo.h"
#include "platform/DisplayServer.h"

class QAction;
class QMainWindow;
class QMenu;

namespace mirvo::app {

class MainMenus final : public QObject {
    Q_OBJECT

  public:
    // One connected screen as "Record Display" offers it.
    struct ScreenChoice {
        QString name;                 // the name a person knows the screen by
        std::uint32_t displayID = 0;  // what a screen target of it records
    };
    struct Options {
        // The connected screens in the desktop's order, asked again whenever one comes or goes;
        // none: no "Record Display" menu.
        std::function<std::vector<ScreenChoice>()> screens;
        // Where "Mirvo Help" goes: "/support" on the build's web host; no host: no help page.
        BuildInfo build = BuildInfo::current();
        // Opens a web page; none: the desktop's browser.
        std::function<void(const QUrl&)> openUrl;
        // Opens the capture panel, or closes it when it is open.
        std::function<void()> toggleCapturePanel;
        // What the settings window is made with when "Preferences…" first opens it.
        SettingsWindow::Services settings;
    };

    // Fills `window`'s menu bar.
    MainMenus(AppModel& model, QMainWindow& window, Options options);
    ~MainMenus() override;

    // The desktop's screens in its order, each named as a person knows it, with the display of
    // `server` that shows it (0 for each without a server).
    static std::vector<ScreenChoice> desktopScreens(platform::DisplayServer* server);

    // Combinations the menus fix rather than the settings, which the Shortcuts tab lists too.
    static const KeyCombo kUndoKeys, kRedoKeys, kDeleteRecordingKeys, kPreferencesKeys;
    // The keys of the sidebar's n-th tab, from 1.
    static KeyCombo tabKeys(std::size_t n);

  private:
    struct Item {
        QAction* action = nullptr;
        QString title;
        std::optional<ShortcutAction> configurable;
        std::optional<KeyCombo> fixed;
        QString keys;  // the shortcut as the menu shows it; empty: none
    };

    QAction* add(QMenu& menu, const char* name, const QString& title,
                 std::function<void()> trigger);
    // `configurable` takes its combination from the settings; `fixed` always has this one.
    QAction* addWithKeys(QMenu& menu, const char* name, const QString& title,
                         std::function<void()> trigger, std::optional<ShortcutAction> configurable,
                         std::optional<KeyCombo> fixed = std::nullopt);
    void buildFile(QMenu& file);
    void buildScreenshot(QMenu& screenshot);
    void buildEdit(QMenu& edit);
    void buildView(QMenu& view);
    void buildHelp(QMenu& help);
    void fillDisplays();
    void assignShortcuts();
    void setTitle(QAction* action, const QString& title);
    void showText(const Item& item);
    void showState();
    void showPhase();
    void showUndo();
    void showSidebar();
    // The selected recording as a GIF: from its export when that is current, else after a render.
    void exportGif();

    AppModel& m_model;
    QMainWindow& m_window;
    Options m_options;
    std::vector<Item> m_items;  // in menu order, the order that settles a shared combination
    std::optional<AppModel::Phase::Kind> m_shownKind;
    QMenu* m_displays = nullptr;
    std::vector<QAction*> m_recordActions;
    QAction* m_stop = nullptr;
    QAction* m_exportVideo = nullptr;
    QAction* m_copyVideo = nullptr;
    QAction* m_exportGif = nullptr;
    QAction* m_share = nullptr;
    QAction* m_cancelExport = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QAction* m_rename = nullptr;
    QAction* m_delete = nullptr;
    QAction* m_sidebar = nullptr;
};

}  // namespace mirvo::app
