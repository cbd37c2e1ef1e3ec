#include "app/ui/sheets/LibrarySheet.h"

#include <QAbstractButton>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/CrossButton.h"
#include "app/ui/kit/GradientTile.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/sheets/LibraryListModel.h"
#include "app/ui/sheets/LibraryRowDelegate.h"
#include "app/ui/sheets/RecordBar.h"

namespace mirvo::app {

namespace {

constexpr int kHeaderMargin = 16;
constexpr int kHeaderSpacing = 10;
constexpr int kSearchWidth = 200;
constexpr int kBarMargin = 12;

QString css(const QColor& colour) {
    return colour.name(QColor::HexArgb);
}

QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, theme::cardStroke());
    line->setPalette(palette);
    return line;
}

}  // namespace

LibrarySheet::LibrarySheet(AppModel& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setWindowTitle(QStringLiteral("Recordings"));
    setFixedSize(kWidth, kHeight);
    m_rows = new LibraryListModel(model.recordings(), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(divider(this));

    m_body = new QStackedWidget(this);
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("recordings"));
    m_list->setAccessibleName(QStringLiteral("Recordings"));
    m_list->setModel(m_rows);
    m_list->setItemDelegate(new LibraryRowDelegate(m_list->font(), m_list));
    // Every row has the delegate's one height: a search that lists hundreds lays out at once.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->viewport()->installEventFilter(this);
    theme::thinScrollBar(*m_list->verticalScrollBar());
    m_body->addWidget(m_list);
    m_body->addWidget(makeEmptyState());
    column->addWidget(m_body, 1);

    column->addWidget(divider(this));
    auto* bar = new RecordBar(model.status(), model.settingsStore(), model.takes(),
                              model.permissionMonitor(), model.mainWindowState(), this);
    auto* foot = new QVBoxLayout;
    foot->setContentsMargins(kBarMargin, kBarMargin, kBarMargin, kBarMargin);
    foot->addWidget(bar);
    column->addLayout(foot);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text != m_model.recordings().search()) m_model.recordings().setSearch(text);
    });
    connect(&m_model.recordings(), &RecordingLibrary::searchChanged, this, [this] {
        if (m_search->text() != m_model.recordings().search())
            m_search->setText(m_model.recordings().search());
    });
    // A reset clears the list's selection; that is the sheet's doing, not the user's.
    connect(m_rows, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_following = true; });
    connect(m_rows, &QAbstractItemModel::modelReset, this, &LibrarySheet::showRows);
    connect(&m_model.recordings(), &RecordingLibrary::selectionChanged, this,
            &LibrarySheet::showSelection);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LibrarySheet::selectionChangedByUser);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = m_list->indexAt(at);
        if (!index.isValid()) return;
        rowMenu(index.row())->exec(m_list->viewport()->mapToGlobal(at));
    });
    showRows();
    m_search->setFocus();
}

LibrarySheet::~LibrarySheet() = default;

QWidget* LibrarySheet::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(kHeaderMargin, kHeaderMargin, kHeaderMargin, kHeaderMargin);
    row->setSpacing(kHeaderSpacing);
    row->addWidget(new GradientTile(IconSet::Symbol::filmStack,
                                    {theme::accentA(), theme::accentB()}, 30, std::nullopt,
                                    header));
    row->addWidget(theme::plainLabel(QStringLiteral("Recordings"),
                                     theme::pixelFont(font(), 15, QFont::DemiBold), Qt::white,
                                     header));
    row->addStretch(1);

    m_search = new QLineEdit(header);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setAccessibleName(QStringLiteral("Search"));
    m_search->setPlaceholderText(QStringLiteral("Search recordings"));
    m_search->setFixedWidth(kSearchWidth);
    m_search->setFont(theme::pixelFont(font(), 12, QFont::Normal));
    m_search->addAction(IconSet::icon(IconSet::Symbol::magnifyingglass, theme::tertiaryText()),
                        QLineEdit::LeadingPosition);
    QPalette palette = m_search->palette();
    palette.setColor(QPalette::PlaceholderText, theme::tertiaryText());
    m_search->setPalette(palette);
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 7px;"
                       " padding: 2px 4px; color: white; }"
                       "QLineEdit:focus { border-color: %3; }")
            .arg(css(theme::white(0.06)), css(theme::white(0.14)), css(theme::accentA())));
    // The style's own clear button is drawn for light fields: this one shows on the dark one.
    QAction* clear =
        m_search->addAction(IconSet::icon(IconSet::Symbol::xmarkCircleFill, theme::tertiaryText()),
                            QLineEdit::TrailingPosition);
    clear->setText(QStringLiteral("Clear"));
    connect(clear, &QAction::triggered, m_search, &QLineEdit::clear);
    connect(m_search, &QLineEdit::textChanged, clear,
            [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    m_search->setText(m_model.recordings().search());
    clear->setVisible(!m_search->text().isEmpty());
    row->addWidget(m_search);

    auto* close = new CrossButton(26, 0.08, 0.16, theme::white(0.85), header);
    close->setObjectName(QStringLiteral("close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    return header;
}

QWidget* LibrarySheet::makeEmptyState() {
    m_empty = new QWidget(m_body);
    m_empty->setObjectName(QStringLiteral("emptyLibrary"));
    auto* column = new QVBoxLayout(m_empty);
    column->setSpacing(8);
    column->addStretch(1);
    m_emptyTitle = theme::plainLabel(QString(), theme::pixelFont(font(), 13, QFont::DemiBold),
                                     Qt::white, m_empty);
    m_emptyLine =
        theme::plainLabel(QString(), theme::captionFont(font()), theme::secondaryText(), m_empty);
    for (QLabel* label : {m_emptyTitle, m_emptyLine}) {
        label->setAlignment(Qt::AlignHCenter);
        column->addWidget(label);
    }
    column->addStretch(1);
    return m_empty;
}

bool LibrarySheet::showsEmptyState() const {
    return m_body->currentWidget() == m_empty;
}

QString LibrarySheet::emptyTitle() const {
    return m_emptyTitle->text();
}

QString LibrarySheet::emptyLine() const {
    return m_emptyLine->text();
}

void LibrarySheet::showRows() {
    if (m_rows->rowCount() > 0) {
        m_body->setCurrentWidget(m_list);
    } else {
        const bool none = m_model.recordings().items().empty();
        m_emptyTitle->setText(none ? QStringLiteral("No recordings yet")
                                   : QStringLiteral("Nothing matches"));
        m_emptyLine->setText(none ? QStringLiteral("Record a screen, a window or an area below.")
                                  : QStringLiteral("Try another search."));
        m_body->setCurrentWidget(m_empty);
    }
    showSelection();
}

void LibrarySheet::showSelection() {
    m_following = true;
    const auto& selected = m_model.recordings().selected();
    const int row = selected ? m_rows->rowOf(*selected) : -1;
    QItemSelectionModel* selection = m_list->selectionModel();
    if (row < 0) {
        selection->clearSelection();
    } else {
        const QModelIndex index = m_rows->index(row);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_list->scrollTo(index);
    }
    m_following = false;
}

void LibrarySheet::selectionChangedByUser() {
    if (m_following) return;
    const QModelIndexList chosen = m_list->selectionModel()->selectedIndexes();
    std::optional<std::filesystem::path> bundle;
    if (!chosen.isEmpty()) bundle = m_rows->item(chosen.first().row()).url;
    m_model.selectSession(bundle);
    accept();
}

std::unique_ptr<QMenu> LibrarySheet::rowMenu(int row) {
    auto menu = std::make_unique<QMenu>(this);
    theme::darkMenu(*menu, *this);
    const SessionItem item = m_rows->item(row);
    menu->addAction(QStringLiteral("Rename…"), this,
                    [this, item] { m_model.recordings().setRenaming(item); });
    menu->addAction(QStringLiteral("Show in Folder"), this,
                    [this, item] { m_model.exportJobs().revealSession(item); });
    menu->addSeparator();
    QAction* trash = menu->addAction(QStringLiteral("Move to Trash…"), this,
                                     [this, item] { m_model.deleteSession(item); });
    // The recording an export is reading from stays where it is until the export ends.
    trash->setEnabled(m_model.canMoveToTrash(item));
    return menu;
}

void LibrarySheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    AppBackground::paint(painter, QRectF(rect()));
}

bool LibrarySheet::eventFilter(QObject* watched, QEvent* event) {
    // Selecting is choosing here, and only a left click on a row chooses. A press beside the rows
    // would clear the selection (choosing no recording; a row's own Ctrl+click does that), and a
    // right or middle press would choose the row and close the sheet under its own row menu,
    // which the window system asks for separately.
    if (watched == m_list->viewport() && (event->type() == QEvent::MouseButtonPress ||
                                          event->type() == QEvent::MouseButtonDblClick)) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton ||
            !m_list->indexAt(press->position().toPoint()).isValid())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace mirvo::app
