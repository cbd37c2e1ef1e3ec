#pragma once
// The rows of the library sheet: the model's filtered library, taken anew whenever the library or
// the search text changes, as one reset. Each row answers its name, its detail line and whether
// it has an export. GUI thread only.
#include <QAbstractListModel>
#include <filesystem>
#include <vector>

#include "app/model/library/SessionItem.h"

namespace mirvo::app {

class RecordingLibrary;

class LibraryListModel final : public QAbstractListModel {
    Q_OBJECT

  public:
    enum Role {
        DetailRole = Qt::UserRole + 1,  // QString: duration, application and date
        ExportedRole,                   // bool: an export lies beside the recording
    };

    explicit LibraryListModel(RecordingLibrary& recordings, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const SessionItem& item(int row) const { return m_items[std::size_t(row)]; }
    // The row of the recording at `bundle`; -1 when it is not listed.
    int rowOf(const std::filesystem::path& bundle) const;

    // "43s · Firefox · Dec 14, 2025 1:42 PM": the rounded duration, the application when there
    // is one, and the date as the search matches it.
    static QString detailText(const SessionItem& item, const DateTextFormat& dates);

  private:
    void refresh();

    RecordingLibrary& m_recordings;
    std::vector<SessionItem> m_items;
    // Made afresh at each refresh, so that a changed locale or time zone shows.
    DateTextFormat m_dates;
    // Each row's detail line, made when the row is first drawn: a search lists hundreds of rows
    // of which a dozen show.
    mutable std::vector<QString> m_details;
};

}  // namespace mirvo::app
