#include "app/ui/sheets/LibraryListModel.h"

#include "app/model/library/RecordingLibrary.h"

namespace mirvo::app {

LibraryListModel::LibraryListModel(RecordingLibrary& recordings, QObject* parent)
    : QAbstractListModel(parent), m_recordings(recordings) {
    connect(&m_recordings, &RecordingLibrary::itemsChanged, this, &LibraryListModel::refresh);
    connect(&m_recordings, &RecordingLibrary::searchChanged, this, &LibraryListModel::refresh);
    m_items = m_recordings.filtered();
    m_details.resize(m_items.size());
}

int LibraryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant LibraryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const std::size_t row = std::size_t(index.row());
    const SessionItem& shown = m_items[row];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return shown.name;
        case DetailRole:
            if (m_details[row].isNull()) m_details[row] = detailText(shown, m_dates);
            return m_details[row];
        case ExportedRole:
            return shown.hasRender;
        default:
            return {};
    }
}

int LibraryListModel::rowOf(const std::filesystem::path& bundle) const {
    for (std::size_t row = 0; row < m_items.size(); ++row)
        if (m_items[row].url == bundle) return int(row);
    return -1;
}

QString LibraryListModel::detailText(const SessionItem& item, const DateTextFormat& dates) {
    static const QString separator = QStringLiteral(" · ");
    QString text = durationText(item.duration);
    if (item.appName && !item.appName->isEmpty()) text += separator + *item.appName;
    return text + separator + dates(item.date);
}

void LibraryListModel::refresh() {
    beginResetModel();
    m_items = m_recordings.filtered();
    m_dates = DateTextFormat();
    m_details.assign(m_items.size(), QString());
    endResetModel();
}

}  // namespace mirvo::app
