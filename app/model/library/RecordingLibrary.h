#pragma once
// The library part of the model: the recordings of the sessions folder (newest first), the search
// text, the recording the rename sheet edits and which recording is selected. It holds state and
// says when it changes; what a selection loads is the facade's business (AppModel::selectSession),
// which listens to these signals. GUI thread only.
#include <QObject>
#include <QString>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/model/library/SessionItem.h"

namespace mirvo::app {

class RecordingLibrary final : public QObject {
    Q_OBJECT

  public:
    explicit RecordingLibrary(std::filesystem::path sessionsFolder, QObject* parent = nullptr);

    const std::filesystem::path& sessionsFolder() const { return m_sessionsFolder; }

    const std::vector<SessionItem>& items() const { return m_items; }
    void setItems(std::vector<SessionItem> items);
    const QString& search() const { return m_search; }
    void setSearch(QString search);
    // The items the search text finds, in library order.
    std::vector<SessionItem> filtered() const;
    // Whether `bundle` is listed.
    bool lists(const std::filesystem::path& bundle) const;

    const std::optional<SessionItem>& renaming() const { return m_renaming; }
    void setRenaming(std::optional<SessionItem> item);

    // The bundle folder of the current recording.
    const std::optional<std::filesystem::path>& selected() const { return m_selected; }
    void setSelected(std::optional<std::filesystem::path> bundle);
    // The listed item of the selected bundle; none when nothing is selected or it is not listed.
    std::optional<SessionItem> selectedItem() const;

  signals:
    void itemsChanged();
    void searchChanged();
    void renamingChanged();
    void selectionChanged();

  private:
    std::filesystem::path m_sessionsFolder;
    std::vector<SessionItem> m_items;
    QString m_search;
    std::optional<SessionItem> m_renaming;
    std::optional<std::filesystem::path> m_selected;
};

}  // namespace mirvo::app
