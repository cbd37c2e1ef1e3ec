#include "LibraryWindow.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/model/AppModel.h"

namespace mirvo::app {

namespace {
constexpr int kPathRole = Qt::UserRole;
}

LibraryWindow::LibraryWindow(AppModel& model, QWidget* parent)
    : QMainWindow(parent), m_model(model) {
    setWindowTitle(QStringLiteral("Mirvo"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    m_search = new QLineEdit(central);
    m_search->setPlaceholderText(QStringLiteral("Search recordings"));
    m_search->setClearButtonEnabled(true);
    m_search->setAccessibleName(QStringLiteral("Search recordings"));
    m_list = new QTreeWidget(central);
    m_list->setAccessibleName(QStringLiteral("Recordings"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Date"),
                             QStringLiteral("Duration"), QStringLiteral("App"),
                             QStringLiteral("Exported")});
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto* error = new QLabel(central);
    error->setTextFormat(Qt::PlainText);
    error->setStyleSheet(QStringLiteral("color: #c62828"));
    error->setVisible(false);
    layout->addWidget(m_search);
    layout->addWidget(m_list, 1);
    layout->addWidget(error);
    setCentralWidget(central);
    resize(820, 520);

    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_model.setLibrarySearch(text); });
    connect(&m_model, &AppModel::librarySearchChanged, this, [this] { showList(); });
    connect(&m_model, &AppModel::libraryChanged, this, [this] { showList(); });
    connect(&m_model, &AppModel::selectedSessionChanged, this, [this] { showList(); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* row) {
        if (!row || m_showing) return;
        const std::filesystem::path bundle(
            QFile::encodeName(row->data(0, kPathRole).toString()).toStdString());
        if (m_model.selectedSession() != bundle) m_model.selectSession(bundle);
    });
    connect(&m_model, &AppModel::errorMessageChanged, this, [this, error] {
        error->setText(m_model.errorMessage().value_or(QString()));
        error->setVisible(m_model.errorMessage().has_value());
    });
    showList();
}

void LibraryWindow::showList() {
    m_showing = true;
    m_list->clear();
    for (const SessionItem& item : m_model.filteredLibrary()) {
        auto* row = new QTreeWidgetItem(m_list);
        row->setText(0, item.name);
        row->setText(1, dateText(item.date));
        row->setText(2, durationText(item.duration));
        row->setText(3, item.appName.value_or(QString()));
        row->setText(4, item.hasRender ? QStringLiteral("Yes") : QString());
        row->setData(0, kPathRole, QFile::decodeName(item.url.c_str()));
        if (m_model.selectedSession() == item.url) m_list->setCurrentItem(row);
    }
    m_showing = false;
}

}  // namespace mirvo::app
