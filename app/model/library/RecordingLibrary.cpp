#include "app/model/library/RecordingLibrary.h"

#include <utility>

#include "app/model/library/SessionLibrary.h"

namespace mirvo::app {

RecordingLibrary::RecordingLibrary(std::filesystem::path sessionsFolder, QObject* parent)
    : QObject(parent), m_sessionsFolder(std::move(sessionsFolder)) {}

void RecordingLibrary::setItems(std::vector<SessionItem> items) {
    m_items = std::move(items);
    emit itemsChanged();
}

void RecordingLibrary::setSearch(QString search) {
    m_search = std::move(search);
    emit searchChanged();
}

std::vector<SessionItem> RecordingLibrary::filtered() const {
    return SessionLibrary::filter(m_items, m_search);
}

bool RecordingLibrary::lists(const std::filesystem::path& bundle) const {
    return SessionLibrary::find(m_items, bundle).has_value();
}

void RecordingLibrary::setRenaming(std::optional<SessionItem> item) {
    m_renaming = std::move(item);
    emit renamingChanged();
}

void RecordingLibrary::setSelected(std::optional<std::filesystem::path> bundle) {
    m_selected = std::move(bundle);
    emit selectionChanged();
}

std::optional<SessionItem> RecordingLibrary::selectedItem() const {
    if (!m_selected) return std::nullopt;
    return SessionLibrary::find(m_items, *m_selected);
}

}  // namespace mirvo::app
