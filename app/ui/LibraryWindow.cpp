#include "LibraryWindow.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "app/model/AppModel.h"
#include "app/model/PlanInputs.h"
#include "app/model/SessionLibrary.h"
#include "app/ui/AboutWindow.h"
#include "app/ui/LivePreviewPane.h"
#include "app/ui/MusicSection.h"
#include "app/ui/RenameDialog.h"
#include "app/ui/ShareMenu.h"
#include "app/ui/Theme.h"

namespace mirvo::app {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kToastMargin = 24;

QString qPath(const std::filesystem::path& path) {
    return QFile::decodeName(path.c_str());
}

// The bundle a row of the list shows.
std::filesystem::path rowBundle(const QTreeWidgetItem& row) {
    return QFile::encodeName(row.data(0, kPathRole).toString()).toStdString();
}

// "Undo Trim Start" for a named step, "Undo" for an unnamed one.
QString withName(const QString& verb, const QString& name) {
    return name.isEmpty() ? verb : verb + QLatin1Char(' ') + name;
}

QLabel* plainLabel(QWidget* parent, const QString& accessibleName) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAccessibleName(accessibleName);
    label->setVisible(false);
    return label;
}

// A label's accessible name says what kind of note it is; its description reads out the note.
void setNote(QLabel* label, const std::optional<QString>& text) {
    label->setText(text.value_or(QString()));
    label->setAccessibleDescription(text.value_or(QString()));
    label->setVisible(text.has_value());
}

// The edit's shape: the canvas the preview plans on.
double canvasAspect(const AppSettings& settings) {
    const OutputSpec canvas = PlanInputs::previewCanvas(settings);
    return canvas.width > 0 && canvas.height > 0 ? double(canvas.width) / double(canvas.height)
                                                 : 16.0 / 9.0;
}

// The music controls are drawn for a dark surface: they sit on a dark card of their own, whatever
// the window's colours.
class DarkCard final : public QWidget {
  public:
    static constexpr int kPadding = 12;
    static constexpr qreal kCorner = 12;

    explicit DarkCard(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0.065f, 0.07f, 0.13f));
        painter.drawRoundedRect(card, kCorner, kCorner);
        painter.setBrush(theme::cardFill());
        painter.setPen(QPen(theme::cardStroke(), 1));
        painter.drawRoundedRect(card, kCorner, kCorner);
    }
};

// The preview above the recording's music controls, which take only the height they need.
QWidget* previewColumn(LivePreviewPane* preview, MusicSection* music, QWidget*& musicBlock,
                       QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(preview, 1);
    musicBlock = new QWidget(column);
    auto* block = new QVBoxLayout(musicBlock);
    block->setContentsMargins(0, 4, 0, 0);
    block->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("Music"), musicBlock);
    title->setObjectName(QStringLiteral("musicTitle"));
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    auto* card = new DarkCard(musicBlock);
    music->setParent(card);
    card->layout()->addWidget(music);
    block->addWidget(title);
    block->addWidget(card);
    layout->addWidget(musicBlock);
    return column;
}

}  // namespace

LibraryWindow::LibraryWindow(AppModel& model, WindowList windows, LivePreviewEngine* preview,
                             MusicSearchSheet musicSearch, QWidget* parent)
    : QMainWindow(parent), m_model(model), m_windows(std::move(windows)) {
    setWindowTitle(QStringLiteral("Mirvo"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    m_search = new QLineEdit(central);
    m_search->setPlaceholderText(QStringLiteral("Search recordings"));
    m_search->setClearButtonEnabled(true);
    m_search->setAccessibleName(QStringLiteral("Search recordings"));
    m_search->setText(m_model.librarySearch());
    m_hint = plainLabel(central, QStringLiteral("Permission hint"));
    // A note apart from the list: what to do before Mirvo can record.
    m_hint->setStyleSheet(
        QStringLiteral("background-color: #fff4e0; color: #4a3500; "
                       "border: 1px solid #e8c680; border-radius: 4px; "
                       "padding: 6px 8px;"));
    m_list = new QTreeWidget(central);
    m_list->setAccessibleName(QStringLiteral("Recordings"));
    m_list->setRootIsDecorated(false);
    m_list->setAlternatingRowColors(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Date"),
                             QStringLiteral("Duration"), QStringLiteral("App"),
                             QStringLiteral("Exported")});
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Where recordings are looked for, shown in the empty list itself so the list stays put.
    m_empty = plainLabel(m_list->viewport(), QStringLiteral("No recordings"));
    m_empty->setObjectName(QStringLiteral("emptyLibrary"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    auto* emptyLayout = new QVBoxLayout(m_list->viewport());
    emptyLayout->setContentsMargins(24, 24, 24, 24);
    emptyLayout->addWidget(m_empty);
    m_error = plainLabel(central, QStringLiteral("Error"));
    m_error->setStyleSheet(QStringLiteral("color: #c62828"));
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_search);
    layout->addWidget(m_hint);
    if (preview) {
        auto* split = new QSplitter(Qt::Horizontal, central);
        split->setChildrenCollapsible(false);
        split->addWidget(m_list);
        m_preview = new LivePreviewPane(*preview, canvasAspect(m_model.settings()), split);
        m_preview->setObjectName(QStringLiteral("livePreview"));
        auto* music = new MusicSection(
            m_model, MusicSection::Services{.makeSearchSheet = std::move(musicSearch)}, split);
        music->setObjectName(QStringLiteral("musicSection"));
        split->addWidget(previewColumn(m_preview, music, m_music, split));
        split->setStretchFactor(0, 1);
        split->setStretchFactor(1, 1);
        // The list keeps room for its names beside a preview large enough to judge the edit by.
        split->setSizes({520, 640});
        layout->addWidget(split, 1);
    } else {
        layout->addWidget(m_list, 1);
    }
    layout->addWidget(m_error);
    setCentralWidget(central);

    // Over the list, outside the layout: placed by hand.
    m_toast = plainLabel(central, QStringLiteral("Notification"));
    m_toast->setObjectName(QStringLiteral("toast"));
    m_toast->setAlignment(Qt::AlignCenter);
    m_toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_toast->setStyleSheet(
        QStringLiteral("background-color: rgba(32, 32, 32, 225); color: white; border-radius: 8px; "
                       "padding: 8px 16px;"));
    m_list->installEventFilter(this);
    m_toastTimer = new QTimer(this);
    m_toastTimer->setSingleShot(true);
    m_toastTimer->setTimerType(Qt::PreciseTimer);
    m_toastTimer->setInterval(kToastMs);
    connect(m_toastTimer, &QTimer::timeout, this, [this] { m_model.setToast(std::nullopt); });

    m_renameDialog = new RenameDialog(this);
    // Save, Cancel, Escape and closing all end the renaming, Save after renaming: one handler,
    // so that saving never hangs on the order of the dialog's own signals.
    connect(m_renameDialog, &QDialog::finished, this, [this](int result) {
        if (const std::optional<SessionItem> item = m_model.renaming();
            item && result == QDialog::Accepted)
            m_model.renameSession(*item, m_renameDialog->title());
        if (m_model.renaming()) m_model.setRenaming(std::nullopt);
    });

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setAccessibleName(QStringLiteral("Status"));
    statusBar()->addWidget(m_status, 1);

    buildMenus();
    // With the preview, room for the picture above the music controls.
    resize(m_preview ? 1180 : 820, m_preview ? 720 : 520);

    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_model.setLibrarySearch(text); });
    connect(&m_model, &AppModel::librarySearchChanged, this, [this] {
        if (m_search->text() != m_model.librarySearch()) m_search->setText(m_model.librarySearch());
        showList();
    });
    connect(&m_model, &AppModel::libraryChanged, this, &LibraryWindow::showList);
    // Only marks the row: the list may be telling of the user's own pick right now.
    connect(&m_model, &AppModel::selectedSessionChanged, this, &LibraryWindow::showSelection);
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* row) {
        if (!row || m_showing) return;
        const std::filesystem::path bundle = rowBundle(*row);
        if (m_model.selectedSession() != bundle) m_model.selectSession(bundle);
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, &LibraryWindow::showRowMenu);
    connect(&m_model, &AppModel::errorMessageChanged, this, &LibraryWindow::showError);
    connect(&m_model, &AppModel::permissionHintChanged, this, &LibraryWindow::showHint);
    connect(&m_model, &AppModel::toastChanged, this, &LibraryWindow::showToast);
    connect(&m_model, &AppModel::renamingChanged, this, &LibraryWindow::showRenaming);
    connect(&m_model.undoManager(), &UndoManager::changed, this, &LibraryWindow::showUndo);
    connect(&m_model, &AppModel::shareMenuRequested, this, [this] {
        if (isVisible()) ShareMenu::popUp(m_model, *centralWidget());
    });

    connect(&m_model, &AppModel::phaseChanged, this, &LibraryWindow::showPhase);
    connect(&m_model, &AppModel::selectedSessionChanged, this, &LibraryWindow::showPhase);

    if (m_preview) {
        connect(&m_model, &AppModel::selectedSessionChanged, this, &LibraryWindow::showPreview);
        connect(&m_model, &AppModel::settingsChanged, this, &LibraryWindow::showPreview);
    }

    showList();
    showPhase();
    showPreview();
    showUndo();
    showError();
    showHint();
    showToast();
    showRenaming();
}

void LibraryWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    using capture::CaptureTarget;
    m_recordActions.push_back(file->addAction(QStringLiteral("Record Display"), this, [this] {
        m_model.startRecording(CaptureTarget::display());
    }));
    QMenu* windows = file->addMenu(QStringLiteral("Record Window"));
    m_recordActions.push_back(windows->menuAction());
    connect(windows, &QMenu::aboutToShow, this, [this, windows] {
        TrayIcon::fillWindowMenu(
            *windows, m_windows ? m_windows() : std::vector<TrayIcon::WindowChoice>{},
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
    m_gifAction = file->addAction(QStringLiteral("Export GIF"), this, &LibraryWindow::exportGif);
    m_cancelExportAction =
        file->addAction(QStringLiteral("Cancel Export"), &m_model, &AppModel::cancelRender);
    m_exportAction->setObjectName(QStringLiteral("exportVideo"));
    m_gifAction->setObjectName(QStringLiteral("exportGif"));
    m_cancelExportAction->setObjectName(QStringLiteral("cancelExport"));
    file->addSeparator();
    m_renameAction = file->addAction(QStringLiteral("Rename…"), this,
                                     [this] { rename(m_model.selectedItem()); });
    m_renameAction->setObjectName(QStringLiteral("rename"));
    m_trashAction = file->addAction(QStringLiteral("Move to Trash…"), this,
                                    [this] { moveToTrash(m_model.selectedItem()); });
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

void LibraryWindow::showList() {
    m_showing = true;
    m_list->clear();
    const DateTextFormat formatDate;
    for (const SessionItem& item : m_model.filteredLibrary()) {
        auto* row = new QTreeWidgetItem(m_list);
        row->setText(0, item.name);
        row->setText(1, formatDate(item.date));
        row->setText(2, durationText(item.duration));
        row->setText(3, item.appName.value_or(QString()));
        row->setText(4, item.hasRender ? QStringLiteral("Yes") : QString());
        row->setData(0, kPathRole, qPath(item.url));
    }
    m_showing = false;
    showSelection();
    setNote(m_empty,
            m_model.library().empty()
                ? std::optional(QStringLiteral("No recordings yet.\nMirvo looks for them in ") +
                                qPath(m_model.sessionsFolder()))
                : std::nullopt);
}

void LibraryWindow::showSelection() {
    const std::optional<std::filesystem::path>& bundle = m_model.selectedSession();
    const QString path = bundle ? qPath(*bundle) : QString();
    m_showing = true;
    QTreeWidgetItem* current = nullptr;
    for (int i = 0; bundle && !current && i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->data(0, kPathRole).toString() == path)
            current = m_list->topLevelItem(i);
    if (current != m_list->currentItem()) m_list->setCurrentItem(current);
    m_showing = false;
    const bool selected = m_model.selectedItem().has_value();
    m_renameAction->setEnabled(selected);
    m_trashAction->setEnabled(selected);
    m_shareAction->setEnabled(selected);
}

void LibraryWindow::showPreview() {
    if (!m_preview) return;
    m_preview->setAspect(canvasAspect(m_model.settings()));
    m_preview->setVisible(m_model.selectedSession().has_value());
    m_music->setVisible(m_model.selectedSession().has_value());
}

void LibraryWindow::showUndo() {
    const UndoManager& undo = m_model.undoManager();
    m_undoAction->setText(withName(QStringLiteral("Undo"), undo.undoActionName()));
    m_undoAction->setEnabled(undo.canUndo());
    m_redoAction->setText(withName(QStringLiteral("Redo"), undo.redoActionName()));
    m_redoAction->setEnabled(undo.canRedo());
}

void LibraryWindow::showPhase() {
    using Kind = AppModel::Phase::Kind;
    const AppModel::Phase& phase = m_model.phase();
    const bool idle = phase.kind == Kind::idle;
    for (QAction* action : m_recordActions) action->setEnabled(idle);
    m_stopAction->setEnabled(phase.kind == Kind::recording);
    const bool exportable = idle && m_model.selectedSession().has_value();
    m_exportAction->setEnabled(exportable);
    m_gifAction->setEnabled(exportable);
    m_cancelExportAction->setEnabled(phase.kind == Kind::rendering);
    QString text;
    switch (phase.kind) {
        case Kind::idle: break;
        case Kind::countingDown: text = QStringLiteral("Recording starts in a moment…"); break;
        case Kind::recording: text = QStringLiteral("Recording…"); break;
        case Kind::rendering:
            text = QStringLiteral("Exporting… %1%").arg(std::lround(phase.progress * 100));
            break;
        case Kind::exportingGIF: text = QStringLiteral("Making the GIF…"); break;
    }
    m_status->setText(text);
    m_status->setAccessibleDescription(text);
}

void LibraryWindow::exportGif() {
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

void LibraryWindow::showError() {
    setNote(m_error, m_model.errorMessage());
}

void LibraryWindow::showHint() {
    setNote(m_hint, m_model.permissionHint());
}

void LibraryWindow::showRenaming() {
    const std::optional<SessionItem>& item = m_model.renaming();
    if (!item) {
        if (m_renameDialog->isVisible()) m_renameDialog->reject();
        return;
    }
    m_renameDialog->setRecording(item->title.value_or(QString()), item->name);
    if (!m_renameDialog->isVisible()) m_renameDialog->open();
}

void LibraryWindow::showToast() {
    const std::optional<QString>& toast = m_model.toast();
    if (!toast) {
        m_toastTimer->stop();
        m_toast->hide();
        return;
    }
    setNote(m_toast, toast);
    placeToast();
    m_toast->raise();
    // Each new message gets its full time, also when it replaces one still showing.
    m_toastTimer->start();
}

void LibraryWindow::placeToast() {
    // Over the bottom of the list, clear of the notes under it.
    const QRect area = m_list->geometry();
    const int widest = area.width() - 2 * kToastMargin;
    m_toast->setWordWrap(false);
    m_toast->adjustSize();
    // A message too long for one line wraps instead of running off the window.
    if (m_toast->width() > widest) {
        m_toast->setWordWrap(true);
        m_toast->resize(widest, m_toast->heightForWidth(widest));
    }
    m_toast->move(area.left() + (area.width() - m_toast->width()) / 2,
                  area.bottom() - m_toast->height() - kToastMargin);
}

bool LibraryWindow::eventFilter(QObject* watched, QEvent* event) {
    // The list moves and shrinks also when a note shows under or over it.
    if (watched == m_list && (event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
        m_toast->isVisible())
        placeToast();
    return QMainWindow::eventFilter(watched, event);
}

void LibraryWindow::rename(const std::optional<SessionItem>& item) {
    if (item) m_model.setRenaming(item);
}

void LibraryWindow::moveToTrash(const std::optional<SessionItem>& item) {
    if (item) m_model.deleteSession(*item);
}

void LibraryWindow::showRowMenu(const QPoint& at) {
    const QTreeWidgetItem* row = m_list->itemAt(at);
    if (!row) return;
    const std::optional<SessionItem> item =
        SessionLibrary::find(m_model.library(), rowBundle(*row));
    if (!item) return;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Rename…"), this, [this, item] { rename(item); });
    menu.addAction(QStringLiteral("Move to Trash…"), this, [this, item] { moveToTrash(item); });
    menu.exec(m_list->viewport()->mapToGlobal(at));
}

}  // namespace mirvo::app
