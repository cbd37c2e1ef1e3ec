#include "app/ui/main/MainMenus.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSet>
#include <iterator>
#include <string_view>
#include <utility>

#include "app/model/settings/SettingsTab.h"
#include "app/model/settings/ShortcutKeys.h"
#include "app/ui/capture/ScreenLocator.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/main/TopBar.h"
#include "app/ui/sheets/AboutWindow.h"

namespace mirvo::app {

namespace {

using Kind = AppModel::Phase::Kind;

// "Undo Trim" for a named step, "Undo" for an unnamed one.
QString withName(const QString& verb, const QString& name) {
    return name.isEmpty() ? verb : verb + QLatin1Char(' ') + name;
}

KeyCombo ctrl(std::string_view key, bool shift = false) {
    return KeyCombo(key, true, shift, false, false);
}

bool recordingAllowed(const AppModel& model) {
    return model.status().phase().kind == Kind::idle &&
           canRecord(model.permissionMonitor().permissions());
}

}  // namespace

const KeyCombo MainMenus::kUndoKeys = ctrl("z");
const KeyCombo MainMenus::kRedoKeys = ctrl("z", true);
const KeyCombo MainMenus::kDeleteRecordingKeys = ctrl("delete");
const KeyCombo MainMenus::kPreferencesKeys = ctrl(",");

KeyCombo MainMenus::tabKeys(std::size_t n) {
    return ctrl(std::to_string(n));
}

std::vector<MainMenus::ScreenChoice> MainMenus::desktopScreens(platform::DisplayServer* server) {
    std::vector<ScreenChoice> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back({ScreenLocator::displayName(*screen),
                           server ? ScreenLocator::displayID(*screen, *server) : 0});
    return screens;
}

MainMenus::MainMenus(AppModel& model, QMainWindow& window, Options options)
    : QObject(&window), m_model(model), m_window(window), m_options(std::move(options)) {
    if (!m_options.openUrl)
        m_options.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    QMenuBar* bar = window.menuBar();
    buildFile(*bar->addMenu(QStringLiteral("&File")));
    buildScreenshot(*bar->addMenu(QStringLiteral("&Screenshot")));
    buildEdit(*bar->addMenu(QStringLiteral("&Edit")));
    buildView(*bar->addMenu(QStringLiteral("&View")));
    buildHelp(*bar->addMenu(QStringLiteral("&Help")));
    for (QMenu* menu : bar->findChildren<QMenu*>()) theme::darkMenu(*menu, window);
    assignShortcuts();

    connect(&m_model.permissionMonitor(), &PermissionMonitor::permissionsChanged, this,
            &MainMenus::showState);
    for (auto signal : {&RecordingLibrary::selectionChanged, &RecordingLibrary::itemsChanged})
        connect(&m_model.recordings(), signal, this, &MainMenus::showState);
    connect(&m_model.status(), &AppStatus::phaseChanged, this, &MainMenus::showPhase);
    connect(&m_model.editSession().undoManager(), &UndoManager::changed, this,
            &MainMenus::showUndo);
    connect(&m_model.mainWindowState(), &MainWindowState::showInspectorChanged, this,
            &MainMenus::showSidebar);
    connect(&m_model.settingsStore(), &SettingsStore::shortcutsChanged, this,
            &MainMenus::assignShortcuts);
    for (auto signal : {&QGuiApplication::screenAdded, &QGuiApplication::screenRemoved,
                        &QGuiApplication::primaryScreenChanged})
        connect(qGuiApp, signal, this, &MainMenus::fillDisplays);
    fillDisplays();
    showPhase();
    showUndo();
    showSidebar();
}

MainMenus::~MainMenus() = default;

QAction* MainMenus::add(QMenu& menu, const char* name, const QString& title,
                        std::function<void()> trigger) {
    return addWithKeys(menu, name, title, std::move(trigger), std::nullopt);
}

QAction* MainMenus::addWithKeys(QMenu& menu, const char* name, const QString& title,
                                std::function<void()> trigger,
                                std::optional<ShortcutAction> configurable,
                                std::optional<KeyCombo> fixed) {
    QAction* action = menu.addAction(title, this, std::move(trigger));
    action->setObjectName(QString::fromLatin1(name));
    m_items.push_back({action, title, configurable, std::move(fixed), {}});
    return action;
}

void MainMenus::buildFile(QMenu& file) {
    using capture::CaptureTarget;
    using enum ShortcutAction;
    AppModel* m = &m_model;
    m_recordActions = {
        addWithKeys(
            file, "recordScreen", QStringLiteral("Record Screen"),
            [m] { m->takes().startRecording(CaptureTarget::display()); }, recordScreen),
        addWithKeys(
            file, "recordWindow", QStringLiteral("Record Window…"),
            [m] { m->mainWindowState().setPendingWindowPicker(true); }, recordWindow),
        addWithKeys(
            file, "recordArea", QStringLiteral("Record Area…"), [m] { m->takes().pickArea(); },
            recordArea),
    };
    m_displays = file.addMenu(QStringLiteral("Record Display"));
    m_displays->menuAction()->setObjectName(QStringLiteral("recordDisplay"));
    m_recordActions.push_back(m_displays->menuAction());
    m_stop = add(file, "stopRecording", QStringLiteral("Stop Recording"),
                 [m] { m->takes().stopRecording(nullptr); });
    file.addSeparator();
    addWithKeys(
        file, "recordings", QStringLiteral("Recordings…"),
        [m] { m->mainWindowState().setShowLibrary(true); }, recordings);
    file.addSeparator();
    // Straight to the video beside the recording, with the current settings: no sheet.
    m_exportVideo = addWithKeys(
        file, "exportVideo", QStringLiteral("Export Video"),
        [m] { m->exportJobs().render(std::nullopt); }, exportVideo);
    m_copyVideo = addWithKeys(
        file, "copyVideo", QStringLiteral("Copy Video"),
        [m] { m->exportJobs().copyRenderToClipboard(); }, copyVideo);
    m_exportGif = add(file, "exportGif", QStringLiteral("Export GIF"), [this] { exportGif(); });
    m_share =
        add(file, "share", QStringLiteral("Share…"), [m] { m->exportJobs().shareLastExport(); });
    m_cancelExport = add(file, "cancelExport", QStringLiteral("Cancel Export"),
                         [m] { m->exportJobs().cancelRender(); });
    file.addSeparator();
    // Closing only hides the window: the tray and the hot keys stay.
    addWithKeys(
        file, "closeWindow", QStringLiteral("Close Window"), [this] { m_window.close(); },
        std::nullopt, ctrl("w"));
    addWithKeys(
        file, "quit", QStringLiteral("Quit"), [m] { m->quit(); }, std::nullopt, ctrl("q"))
        ->setMenuRole(QAction::QuitRole);
}

void MainMenus::buildScreenshot(QMenu& screenshot) {
    using enum ShortcutAction;
    AppModel* m = &m_model;
    addWithKeys(
        screenshot, "screenshotScreen", QStringLiteral("Screenshot Screen"),
        [m] { m->captureTools().screenshotScreen(); }, screenshotScreen);
    addWithKeys(
        screenshot, "screenshotWindow", QStringLiteral("Screenshot Window…"),
        [m] { m->mainWindowState().setPendingShotWindowPicker(true); }, screenshotWindow);
    addWithKeys(
        screenshot, "screenshotArea", QStringLiteral("Screenshot Area…"),
        [m] { m->captureTools().screenshotArea(); }, screenshotArea);
    addWithKeys(
        screenshot, "scrollingCapture", QStringLiteral("Scrolling Capture…"),
        [m] { m->captureTools().screenshotScrolling(); }, scrollingCapture);
    screenshot.addSeparator();
    addWithKeys(
        screenshot, "capturePanel", QStringLiteral("Capture Panel"),
        [this] {
            if (m_options.toggleCapturePanel) m_options.toggleCapturePanel();
        },
        capturePanel);
}

void MainMenus::buildEdit(QMenu& edit) {
    UndoManager* undo = &m_model.editSession().undoManager();
    m_undo = addWithKeys(
        edit, "undo", QStringLiteral("Undo"), [undo] { undo->undo(); }, std::nullopt, kUndoKeys);
    m_redo = addWithKeys(
        edit, "redo", QStringLiteral("Redo"), [undo] { undo->redo(); }, std::nullopt, kRedoKeys);
    edit.addSeparator();
    AppModel* m = &m_model;
    m_rename = add(edit, "renameRecording", QStringLiteral("Rename Recording…"), [m] {
        if (const std::optional<SessionItem> item = m->recordings().selectedItem())
            m->recordings().setRenaming(item);
    });
    m_delete = addWithKeys(
        edit, "deleteRecording", QStringLiteral("Delete Recording"),
        [m] {
            if (const std::optional<SessionItem> item = m->recordings().selectedItem())
                m->deleteSession(*item);
        },
        std::nullopt, kDeleteRecordingKeys);
    edit.addSeparator();
    addWithKeys(
        edit, "preferences", QStringLiteral("Preferences…"),
        [this] { SettingsWindow::present(m_window, m_model, m_options.settings); }, std::nullopt,
        kPreferencesKeys)
        ->setMenuRole(QAction::PreferencesRole);
}

void MainMenus::buildView(QMenu& view) {
    AppModel* m = &m_model;
    m_sidebar = addWithKeys(
        view, "toggleSidebar", QStringLiteral("Hide Settings Sidebar"),
        [m] { m->mainWindowState().setShowInspector(!m->mainWindowState().showInspector()); },
        ShortcutAction::toggleSidebar);
    view.addSeparator();
    for (std::size_t i = 0; i < kAllSettingsTabs.size(); ++i) {
        const SettingsTab tab = kAllSettingsTabs[i];
        const QString name = QString::fromUtf8(rawValue(tab));
        addWithKeys(
            view, ("tab" + name).toLatin1().constData(), name + QStringLiteral(" Tab"),
            [m, tab] {
                m->mainWindowState().setShowInspector(true);
                m->mainWindowState().setInspectorTab(tab);
            },
            std::nullopt, tabKeys(i + 1));
    }
}

void MainMenus::buildHelp(QMenu& help) {
    AppModel* m = &m_model;
    add(help, "welcomeTour", QStringLiteral("Welcome Tour"),
        [m] { m->mainWindowState().setShowWelcome(true); });
    const QString page = m_options.build.supportPage();
    add(help, "mirvoHelp", QStringLiteral("Mirvo Help"), [this, page] {
        m_options.openUrl(QUrl(page));
    })->setEnabled(!page.isEmpty());
    help.addSeparator();
    add(help, "checkForUpdates", QStringLiteral("Check for Updates…"),
        [m] { m->updateChecker().checkForUpdates(false); });
    help.addSeparator();
    add(help, "about", QStringLiteral("About Mirvo"), [this] {
        AboutWindow::present(m_window, m_options.build, m_options.openUrl);
    })->setMenuRole(QAction::AboutRole);
}

void MainMenus::fillDisplays() {
    m_displays->clear();
    const std::vector<ScreenChoice> screens =
        m_options.screens ? m_options.screens() : std::vector<ScreenChoice>{};
    for (std::size_t i = 0; i < screens.size(); ++i)
        m_displays->addAction(
            QString::number(i + 1) + QStringLiteral(": ") + screens[i].name, this,
            [this, id = screens[i].displayID] {
                m_model.takes().startRecording(capture::CaptureTarget::screen(id));
            });
    // With one screen, "Record Screen" already records it.
    m_displays->menuAction()->setVisible(screens.size() >= 2);
}

void MainMenus::assignShortcuts() {
    const std::map<std::string, KeyCombo>& table = m_model.settingsStore().settings().shortcuts;
    QSet<QKeySequence> taken;
    for (Item& item : m_items) {
        const std::optional<KeyCombo> combo =
            item.configurable ? effectiveCombo(table, *item.configurable) : item.fixed;
        const std::optional<QKeySequence> keys = combo ? keyboardShortcut(*combo) : std::nullopt;
        // Two actions on one key sequence would both go dead: the first in the menus keeps it.
        if (keys && !taken.contains(*keys)) {
            taken.insert(*keys);
            item.action->setShortcut(*keys);
            // The toolkit would name Super "Meta"; the menus name it as the settings do.
            item.keys = QString::fromStdString(combo->display());
        } else {
            item.action->setShortcut({});
            item.keys.clear();
        }
        showText(item);
    }
}

void MainMenus::showText(const Item& item) {
    // A tab in the text puts what follows in the shortcut column, and keeps the toolkit from
    // adding its own name of the shortcut there.
    item.action->setText(item.keys.isEmpty() ? item.title
                                             : item.title + QLatin1Char('\t') + item.keys);
}

void MainMenus::setTitle(QAction* action, const QString& title) {
    for (Item& item : m_items)
        if (item.action == action && item.title != title) {
            item.title = title;
            showText(item);
        }
}

void MainMenus::showState() {
    const bool allowed = recordingAllowed(m_model);
    for (QAction* action : m_recordActions) action->setEnabled(allowed);
    const Kind kind = m_model.status().phase().kind;
    const bool idle = kind == Kind::idle;
    const std::optional<SessionItem> item = m_model.recordings().selectedItem();
    const bool exportable = idle && m_model.recordings().selected().has_value();
    m_stop->setEnabled(kind == Kind::recording);
    m_exportVideo->setEnabled(exportable);
    m_copyVideo->setEnabled(item && item->hasRender);
    m_exportGif->setEnabled(exportable);
    m_share->setEnabled(item.has_value());
    m_cancelExport->setEnabled(kind == Kind::rendering);
    m_rename->setEnabled(item.has_value());
    m_delete->setEnabled(TopBar::canMoveToTrash(m_model));
}

void MainMenus::showPhase() {
    // A render reports its progress many times a second; only a change of kind matters here.
    const Kind kind = m_model.status().phase().kind;
    if (m_shownKind == kind) return;
    m_shownKind = kind;
    showState();
}

void MainMenus::showUndo() {
    const UndoManager& undo = m_model.editSession().undoManager();
    setTitle(m_undo, withName(QStringLiteral("Undo"), undo.undoActionName()));
    m_undo->setEnabled(undo.canUndo());
    setTitle(m_redo, withName(QStringLiteral("Redo"), undo.redoActionName()));
    m_redo->setEnabled(undo.canRedo());
}

void MainMenus::showSidebar() {
    setTitle(m_sidebar, m_model.mainWindowState().showInspector()
                            ? QStringLiteral("Hide Settings Sidebar")
                            : QStringLiteral("Show Settings Sidebar"));
}

void MainMenus::exportGif() {
    const std::optional<std::filesystem::path> bundle = m_model.recordings().selected();
    if (!bundle) return;
    const std::optional<SessionItem> item = m_model.recordings().selectedItem();
    if (item && item->hasRender && !m_model.status().renderStale()) {
        m_model.exportJobs().exportGIF(std::nullopt, false);
        return;
    }
    // The completion runs only after this recording's own render, which it then turns into a GIF.
    AppModel* m = &m_model;
    m_model.exportJobs().setOnRenderComplete([m, bundle] {
        if (m->recordings().selected() == bundle) m->exportJobs().exportGIF(std::nullopt, false);
    });
    m_model.exportJobs().render(std::nullopt);
}

}  // namespace mirvo::app
