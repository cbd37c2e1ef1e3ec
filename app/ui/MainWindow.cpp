#include "app/ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <memory>

#include "app/model/AppModel.h"
#include "app/ui/AboutWindow.h"
#include "app/ui/ShareMenu.h"
#include "app/ui/Theme.h"
#include "app/ui/TopBar.h"

namespace mirvo::app {

const QString MainWindow::kFrameKey = QStringLiteral("MirvoMain");

namespace {

// "Undo Trim Start" for a named step, "Undo" for an unnamed one.
QString withName(const QString& verb, const QString& name) {
    return name.isEmpty() ? verb : verb + QLatin1Char(' ') + name;
}

std::unique_ptr<QSettings> frameSettings(const QString& file) {
    if (file.isEmpty())
        return std::make_unique<QSettings>(QStringLiteral("Mirvo"), QStringLiteral("Mirvo"));
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

// The main window is always drawn dark, whatever the desktop's colours: its own controls and the
// standard ones in it (fields, lists, buttons, sheets) alike.
QPalette darkPalette(QPalette palette) {
    const QColor text = Qt::white;
    const QColor field = QColor(0x1d, 0x1f, 0x2c);
    palette.setColor(QPalette::Window, theme::bgTop());
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, field);
    palette.setColor(QPalette::AlternateBase, field.lighter(112));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x2a, 0x2c, 0x3b));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, theme::accentA());
    palette.setColor(QPalette::HighlightedText, text);
    palette.setColor(QPalette::ToolTipBase, QColor(0x22, 0x24, 0x32));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, theme::tertiaryText());
    palette.setColor(QPalette::Link, theme::accentA());
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, theme::quaternaryText());
    return palette;
}

// The second look at the content's height, once the window is laid out on the screen.
constexpr int kSecondFitMs = 400;

}  // namespace

MainWindow::MainWindow(AppModel& model, Clock& clock, LivePreviewEngine* engine, Options options,
                       QWidget* parent)
    : QMainWindow(parent), m_model(model), m_options(std::move(options)) {
    setWindowTitle(QStringLiteral("Mirvo"));
    setMinimumSize(kMinWidth, kMinHeight);
    setPalette(darkPalette(palette()));
    resize(kWidth, kHeight);
    if (const QVariant frame = frameSettings(m_options.frameFile)->value(kFrameKey);
        frame.isValid())
        restoreGeometry(frame.toByteArray());
    m_view = new MainView(m_model, clock, engine, m_options.musicSearch, this);
    setCentralWidget(m_view);
    buildMenus();
    m_model.setMainWindow(this);

    connect(&m_model, &AppModel::selectedSessionChanged, this, &MainWindow::showSelection);
    connect(&m_model, &AppModel::libraryChanged, this, &MainWindow::showSelection);
    connect(&m_model.undoManager(), &UndoManager::changed, this, &MainWindow::showUndo);
    connect(&m_model, &AppModel::shareMenuRequested, this, [this] {
        if (isVisible()) ShareMenu::popUp(m_model, *centralWidget());
    });
    connect(&m_model, &AppModel::phaseChanged, this, &MainWindow::showPhase);
    connect(&m_model, &AppModel::selectedSessionChanged, this, &MainWindow::showPhase);
    showSelection();
    showPhase();
    showUndo();
}

MainWindow::~MainWindow() {
    saveFrame();
    if (m_model.mainWindow() == this) m_model.setMainWindow(nullptr);
}

void MainWindow::present() {
    show();
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    saveFrame();
    event->accept();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_fitScheduled) return;
    m_fitScheduled = true;
    // Once now that the window exists, once more when its content has surely reported a height.
    QTimer::singleShot(0, this, [this] { m_model.fitMainWindowToContent(); });
    QTimer::singleShot(kSecondFitMs, this, [this] { m_model.fitMainWindowToContent(); });
}

void MainWindow::saveFrame() const {
    frameSettings(m_options.frameFile)->setValue(kFrameKey, saveGeometry());
}

std::optional<MainWindowGeometry> MainWindow::mainWindowGeometry() const {
    if (!isVisible() || !windowHandle()) return std::nullopt;
    const QRect inside = geometry();
    MainWindowGeometry measured;
    measured.frame = {double(inside.x()), double(inside.y()), double(inside.width()),
                      double(inside.height())};
    measured.contentHeight = inside.height();
    measured.topInset = m_view->detailTop();
    measured.minimumHeight = minimumHeight();
    if (const QScreen* screen = this->screen())
        measured.visibleBottom =
            double(screen->availableGeometry().y() + screen->availableGeometry().height());
    return measured;
}

void MainWindow::setMainWindowFrame(const WindowFrame& frame, bool animated) {
    const QRect target(int(frame.x), int(frame.y), int(frame.width), int(frame.height));
    if (!animated) {
        setGeometry(target);
        return;
    }
    auto* grow = new QPropertyAnimation(this, "geometry", this);
    grow->setDuration(200);
    grow->setStartValue(geometry());
    grow->setEndValue(target);
    grow->setEasingCurve(QEasingCurve::OutCubic);
    grow->start(QAbstractAnimation::DeleteWhenStopped);
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    using capture::CaptureTarget;
    m_recordActions.push_back(file->addAction(QStringLiteral("Record Display"), this, [this] {
        m_model.startRecording(CaptureTarget::display());
    }));
    QMenu* windows = file->addMenu(QStringLiteral("Record Window"));
    m_recordActions.push_back(windows->menuAction());
    connect(windows, &QMenu::aboutToShow, this, [this, windows] {
        TrayIcon::fillWindowMenu(
            *windows,
            m_options.windows ? m_options.windows() : std::vector<TrayIcon::WindowChoice>{},
            [this](std::uint32_t id) { m_model.startRecording(CaptureTarget::window(id)); });
    });
    m_recordActions.push_back(
        file->addAction(QStringLiteral("Record Area"), &m_model, &AppModel::pickArea));
    m_stopAction = file->addAction(QStringLiteral("Stop Recording"), this,
                                   [this] { m_model.stopRecording(nullptr); });
    const char* recordNames[] = {"recordDisplay", "recordWindow", "recordArea"};
    for (std::size_t i = 0; i < m_recordActions.size(); ++i)
        m_recordActions[i]->setObjectName(QString::fromLatin1(recordNames[i]));
    m_stopAction->setObjectName(QStringLiteral("stopRecording"));
    file->addSeparator();
    m_exportAction = file->addAction(QStringLiteral("Export Video"), this,
                                     [this] { m_model.render(std::nullopt); });
    m_gifAction = file->addAction(QStringLiteral("Export GIF"), this, &MainWindow::exportGif);
    m_cancelExportAction =
        file->addAction(QStringLiteral("Cancel Export"), &m_model, &AppModel::cancelRender);
    m_exportAction->setObjectName(QStringLiteral("exportVideo"));
    m_gifAction->setObjectName(QStringLiteral("exportGif"));
    m_cancelExportAction->setObjectName(QStringLiteral("cancelExport"));
    file->addSeparator();
    m_renameAction = file->addAction(QStringLiteral("Rename…"), this, [this] {
        if (const std::optional<SessionItem> item = m_model.selectedItem())
            m_model.setRenaming(item);
    });
    m_renameAction->setObjectName(QStringLiteral("rename"));
    m_trashAction = file->addAction(QStringLiteral("Move to Trash…"), this, [this] {
        if (const std::optional<SessionItem> item = m_model.selectedItem())
            m_model.deleteSession(*item);
    });
    m_trashAction->setObjectName(QStringLiteral("moveToTrash"));
    file->addSeparator();
    m_shareAction = file->addAction(QStringLiteral("Share…"), &m_model, &AppModel::shareLastExport);
    m_shareAction->setObjectName(QStringLiteral("share"));
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("Quit"), qApp, &QApplication::quit);
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    quit->setMenuRole(QAction::QuitRole);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    m_undoAction =
        edit->addAction(QStringLiteral("Undo"), this, [this] { m_model.undoManager().undo(); });
    m_undoAction->setObjectName(QStringLiteral("undo"));
    m_undoAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    m_redoAction =
        edit->addAction(QStringLiteral("Redo"), this, [this] { m_model.undoManager().redo(); });
    m_redoAction->setObjectName(QStringLiteral("redo"));
    m_redoAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Z")));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("Check for Updates…"), this,
                    [this] { m_model.checkForUpdates(false); })
        ->setObjectName(QStringLiteral("checkForUpdates"));
    help->addSeparator();
    QAction* about = help->addAction(QStringLiteral("About Mirvo"), this,
                                     [this] { AboutWindow::present(*this); });
    about->setObjectName(QStringLiteral("about"));
    about->setMenuRole(QAction::AboutRole);
}

void MainWindow::showSelection() {
    const bool selected = m_model.selectedItem().has_value();
    m_renameAction->setEnabled(selected);
    m_trashAction->setEnabled(TopBar::canMoveToTrash(m_model));
    m_shareAction->setEnabled(selected);
}

void MainWindow::showUndo() {
    const UndoManager& undo = m_model.undoManager();
    m_undoAction->setText(withName(QStringLiteral("Undo"), undo.undoActionName()));
    m_undoAction->setEnabled(undo.canUndo());
    m_redoAction->setText(withName(QStringLiteral("Redo"), undo.redoActionName()));
    m_redoAction->setEnabled(undo.canRedo());
}

void MainWindow::showPhase() {
    using Kind = AppModel::Phase::Kind;
    const AppModel::Phase& phase = m_model.phase();
    const bool idle = phase.kind == Kind::idle;
    for (QAction* action : m_recordActions) action->setEnabled(idle);
    m_stopAction->setEnabled(phase.kind == Kind::recording);
    const bool exportable = idle && m_model.selectedSession().has_value();
    m_exportAction->setEnabled(exportable);
    m_gifAction->setEnabled(exportable);
    m_cancelExportAction->setEnabled(phase.kind == Kind::rendering);
    m_trashAction->setEnabled(TopBar::canMoveToTrash(m_model));
}

void MainWindow::exportGif() {
    const std::optional<std::filesystem::path> bundle = m_model.selectedSession();
    if (!bundle) return;
    const std::optional<SessionItem> item = m_model.selectedItem();
    if (item && item->hasRender && !m_model.renderStale()) {
        m_model.exportGIF(std::nullopt, false);
        return;
    }
    // The completion runs only after this recording's own render, which it then turns into a GIF.
    m_model.setOnRenderComplete([this, bundle] {
        if (m_model.selectedSession() == bundle) m_model.exportGIF(std::nullopt, false);
    });
    m_model.render(std::nullopt);
}

}  // namespace mirvo::app
