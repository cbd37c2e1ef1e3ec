#include "app/model/edit/EditSession.h"

#include <algorithm>
#include <cmath>

namespace mirvo::app {

EditSession::EditSession(Clock& clock, QObject* parent)
    : QObject(parent),
      m_undo(clock),
      m_registrar(m_undo, clock, [this] { return m_suppressDirty; }) {}

void EditSession::clearHistory() {
    m_undo.removeAllActions();
    m_registrar.clear();
}

template <class T>
void EditSession::assignEdit(T EditState::*member, T value, const QString& name,
                             const QString& property, void (EditSession::*changed)()) {
    T old = std::exchange(m_edit.*member, std::move(value));
    emit(this->*changed)();
    emit edited();
    registerUndo(name, property, std::move(old), [this, member, name, property, changed](T v) {
        assignEdit(member, std::move(v), name, property, changed);
    });
}

void EditSession::setDisabledZooms(std::set<double> value) {
    assignEdit(&EditState::disabledZooms, std::move(value), QStringLiteral("Zoom"),
               QStringLiteral("disabledZooms"), &EditSession::disabledZoomsChanged);
}
void EditSession::setZoomEdits(std::map<double, Overrides::ZoomEdit> value) {
    assignEdit(&EditState::zoomEdits, std::move(value), QStringLiteral("Zoom Edit"),
               QStringLiteral("zoomEdits"), &EditSession::zoomEditsChanged);
}
void EditSession::setAddedZooms(std::vector<Overrides::AddedZoom> value) {
    assignEdit(&EditState::addedZooms, std::move(value), QStringLiteral("Zoom"),
               QStringLiteral("addedZooms"), &EditSession::addedZoomsChanged);
}
void EditSession::setDeletedZooms(std::set<double> value) {
    assignEdit(&EditState::deletedZooms, std::move(value), QStringLiteral("Delete Zoom"),
               QStringLiteral("deletedZooms"), &EditSession::deletedZoomsChanged);
}
void EditSession::setTrimStart(double value) {
    assignEdit(&EditState::trimStart, value, QStringLiteral("Trim"), QStringLiteral("trimStart"),
               &EditSession::trimStartChanged);
}
void EditSession::setTrimEnd(double value) {
    assignEdit(&EditState::trimEnd, value, QStringLiteral("Trim"), QStringLiteral("trimEnd"),
               &EditSession::trimEndChanged);
}
void EditSession::setMusicStart(double value) {
    assignEdit(&EditState::musicStart, value, QStringLiteral("Music Section"),
               QStringLiteral("musicStart"), &EditSession::musicStartChanged);
}
void EditSession::setMusicEnd(double value) {
    assignEdit(&EditState::musicEnd, value, QStringLiteral("Music Section"),
               QStringLiteral("musicEnd"), &EditSession::musicEndChanged);
}

std::vector<Overrides::AddedZoom>::const_iterator EditSession::addedZoom(double id) const {
    return std::find_if(m_edit.addedZooms.begin(), m_edit.addedZooms.end(),
                        [id](const Overrides::AddedZoom& zoom) { return zoom.id == id; });
}

Overrides::ZoomEdit EditSession::zoomEdit(double id) const {
    const auto found = m_edit.zoomEdits.find(id);
    if (found != m_edit.zoomEdits.end()) return found->second;
    Overrides::ZoomEdit edit;
    edit.sourceTime = id;
    return edit;
}

void EditSession::changeZoom(double id, const std::function<void(Overrides::AddedZoom&)>& added,
                             const std::function<void(Overrides::ZoomEdit&)>& edit) {
    if (const auto found = addedZoom(id); found != m_edit.addedZooms.end()) {
        auto zooms = m_edit.addedZooms;
        added(zooms[found - m_edit.addedZooms.begin()]);
        setAddedZooms(std::move(zooms));
        return;
    }
    auto edits = m_edit.zoomEdits;
    Overrides::ZoomEdit changed = zoomEdit(id);
    edit(changed);
    edits[id] = changed;
    setZoomEdits(std::move(edits));
}

void EditSession::moveZoom(double id, double toSource) {
    const double t = std::isnan(toSource) || toSource < 0 ? 0 : toSource;
    changeZoom(
        id, [t](Overrides::AddedZoom& zoom) { zoom.sourceTime = t; },
        [t](Overrides::ZoomEdit& edit) { edit.newSourceTime = t; });
}

void EditSession::resizeZoom(double id, double hold) {
    const double h = std::max(hold, kLeastZoomHold);
    changeZoom(
        id, [h](Overrides::AddedZoom& zoom) { zoom.hold = h; },
        [h](Overrides::ZoomEdit& edit) { edit.hold = h; });
}

void EditSession::setZoomLevel(double id, double level) {
    changeZoom(
        id, [level](Overrides::AddedZoom& zoom) { zoom.level = level; },
        [level](Overrides::ZoomEdit& edit) { edit.level = level; });
}

void EditSession::addZoom(double atSource, const std::vector<double>& levels) {
    auto zooms = m_edit.addedZooms;
    zooms.push_back(
        {atSource, atSource, kAddedZoomHold, levels.size() >= 2 ? levels[1] : kFallbackZoomLevel});
    setAddedZooms(std::move(zooms));
}

bool EditSession::removeAddedZoom(double id) {
    const auto added = addedZoom(id);
    if (added == m_edit.addedZooms.end()) return false;
    auto zooms = m_edit.addedZooms;
    zooms.erase(zooms.begin() + (added - m_edit.addedZooms.begin()));
    setAddedZooms(std::move(zooms));
    return true;
}

void EditSession::deleteZoom(double id) {
    if (removeAddedZoom(id)) return;
    // One event, so one undo step; the last name set, "Delete Zoom", names it.
    auto edits = m_edit.zoomEdits;
    edits.erase(id);
    setZoomEdits(std::move(edits));
    auto disabled = m_edit.disabledZooms;
    disabled.erase(id);
    setDisabledZooms(std::move(disabled));
    auto deleted = m_edit.deletedZooms;
    deleted.insert(id);
    setDeletedZooms(std::move(deleted));
}

void EditSession::resetZoom(double id) {
    if (removeAddedZoom(id)) return;
    auto edits = m_edit.zoomEdits;
    edits.erase(id);
    setZoomEdits(std::move(edits));
}

void EditSession::toggleZoom(const FocusMoment& moment) {
    auto disabled = m_edit.disabledZooms;
    if (!disabled.erase(moment.sourceTime)) disabled.insert(moment.sourceTime);
    setDisabledZooms(std::move(disabled));
}

void EditSession::setFocusMoments(std::vector<FocusMoment> moments) {
    m_focusMoments = std::move(moments);
    emit focusMomentsChanged();
}

void EditSession::setVideoCopy(std::optional<VideoCopy> copy) {
    m_videoCopy = std::move(copy);
    emit videoCopyChanged();
}

void EditSession::setMusicName(std::optional<QString> name) {
    m_musicName = std::move(name);
    emit musicNameChanged();
}

void EditSession::setMusicDuration(double seconds) {
    m_musicDuration = seconds;
    emit musicDurationChanged();
}

}  // namespace mirvo::app
