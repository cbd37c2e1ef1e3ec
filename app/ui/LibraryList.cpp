#include "app/ui/LibraryList.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/model/SessionLibrary.h"

namespace mirvo::app {

namespace {

constexpr int kPathRole = Qt::UserRole;

QString qPath(const std::filesystem::path& path) {
    return QFile::decodeName(path.c_str());
}

// The bundle a row of the list shows.
std::filesystem::path rowBundle(const QTreeWidgetItem& row) {
    return QFile::encodeName(row.data(0, kPathRole).toString()).toStdString();
}

}  // namespace

LibraryList::LibraryList(AppModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search recordings"));
    m_search->setClearButtonEnabled(true);
    m_search->setAccessibleName(QStringLiteral("Search recordings"));
    m_search->setText(m_model.librarySearch());
    m_list = new QTreeWidget(this);
    m_list->setAccessibleName(QStringLiteral("Recordings"));
    m_list->setRootIsDecorated(false);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Date"),
                             QStringLiteral("Duration"), QStringLiteral("App"),
                             QStringLiteral("Exported")});
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Where recordings are looked for, shown in the empty list itself so the list stays put.
    m_empty = new QLabel(m_list->viewport());
    m_empty->setObjectName(QStringLiteral("emptyLibrary"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setWordWrap(true);
    m_empty->setAccessibleName(QStringLiteral("No recordings"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    auto* emptyLayout = new QVBoxLayout(m_list->viewport());
    emptyLayout->setContentsMargins(24, 24, 24, 24);
    emptyLayout->addWidget(m_empty);
    layout->addWidget(m_search);
    layout->addWidget(m_list, 1);

    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_model.setLibrarySearch(text); });
    connect(&m_model, &AppModel::librarySearchChanged, this, [this] {
        if (m_search->text() != m_model.librarySearch()) m_search->setText(m_model.librarySearch());
        showList();
    });
    connect(&m_model, &AppModel::libraryChanged, this, &LibraryList::showList);
    connect(&m_model, &AppModel::selectedSessionChanged, this, &LibraryList::showSelection);
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) { choose(row); });
    connect(m_list, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* row) { choose(row); });
    connect(m_list, &QWidget::customContextMenuRequested, this, &LibraryList::showRowMenu);
    showList();
}

void LibraryList::showList() {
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
    const bool empty = m_model.library().empty();
    m_empty->setText(empty ? QStringLiteral("No recordings yet.\nMirvo looks for them in ") +
                                 qPath(m_model.sessionsFolder())
                           : QString());
    m_empty->setVisible(empty);
}

void LibraryList::showSelection() {
    const std::optional<std::filesystem::path>& bundle = m_model.selectedSession();
    const QString path = bundle ? qPath(*bundle) : QString();
    m_showing = true;
    QTreeWidgetItem* current = nullptr;
    for (int i = 0; bundle && !current && i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->data(0, kPathRole).toString() == path)
            current = m_list->topLevelItem(i);
    if (current != m_list->currentItem()) m_list->setCurrentItem(current);
    m_showing = false;
}

void LibraryList::choose(const QTreeWidgetItem* row) {
    if (!row || m_showing) return;
    const std::filesystem::path bundle = rowBundle(*row);
    if (m_model.selectedSession() != bundle) m_model.selectSession(bundle);
    emit chosen();
}

void LibraryList::showRowMenu(const QPoint& at) {
    const QTreeWidgetItem* row = m_list->itemAt(at);
    if (!row) return;
    const std::optional<SessionItem> item =
        SessionLibrary::find(m_model.library(), rowBundle(*row));
    if (!item) return;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Rename…"), this, [this, item] { m_model.setRenaming(item); });
    menu.addAction(QStringLiteral("Move to Trash…"), this,
                   [this, item] { m_model.deleteSession(*item); });
    menu.exec(m_list->viewport()->mapToGlobal(at));
}

}  // namespace mirvo::app
