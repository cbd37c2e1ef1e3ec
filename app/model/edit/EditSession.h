#pragma once
// The edit part of the model: the selected recording's corrections (EditState) with their undo
// history, and its plan, copy and music as loaded. Every assignment of an edit emits its own
// signal, then `edited` (the facade marks the export stale, feeds the preview and schedules the
// save), then registers its undo step; while `suppressDirty` is set (a recording loads) the
// facade marks nothing and no undo is registered. Signals fire on every assignment, also of an
// equal value. GUI thread only.
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "app/model/edit/EditState.h"
#include "app/model/edit/UndoManager.h"
#include "app/model/edit/UndoRegistrar.h"
#include "app/model/system/Clock.h"
#include "core/EditPlanTracks.h"
#include "intelligence/VideoCopy.h"

namespace mirvo::app {

class EditSession final : public QObject {
    Q_OBJECT

  public:
    static constexpr double kLeastZoomHold = 0.4;  // seconds
    static constexpr double kAddedZoomHold = 1.6;  // seconds
    static constexpr double kFallbackZoomLevel = 1.5;

    // `clock` must outlive the session.
    explicit EditSession(Clock& clock, QObject* parent = nullptr);

    const EditState& edit() const { return m_edit; }
    void setDisabledZooms(std::set<double> value);
    void setZoomEdits(std::map<double, Overrides::ZoomEdit> value);
    void setAddedZooms(std::vector<Overrides::AddedZoom> value);
    void setDeletedZooms(std::set<double> value);
    void setTrimStart(double value);
    void setTrimEnd(double value);
    void setMusicStart(double value);
    void setMusicEnd(double value);

    // The timeline's zoom operations; `id` is an added zoom's id or a planned zoom's source time.
    void moveZoom(double id, double toSource);
    void resizeZoom(double id, double hold);
    void setZoomLevel(double id, double level);
    // A new zoom at the second of `levels` (the camera intensity's row), else the fallback level.
    void addZoom(double atSource, const std::vector<double>& levels);
    void deleteZoom(double id);
    void resetZoom(double id);
    void toggleZoom(const FocusMoment& moment);

    // True while a recording is being loaded: edits then mark nothing stale and register no undo.
    bool suppressDirty() const { return m_suppressDirty; }
    void setSuppressDirty(bool suppress) { m_suppressDirty = suppress; }
    // Registers `old` under the undo `name`, merging a burst of changes of one property.
    template <class T, class Restore>
    void registerUndo(const QString& name, const QString& property, T old, Restore restore) {
        m_registrar.registerUndo(name, property, std::move(old), std::move(restore));
    }
    UndoManager& undoManager() { return m_undo; }
    // A new recording: no step of the last one can be undone.
    void clearHistory();

    // The selected recording's plan, copy and music as loaded.
    const std::vector<FocusMoment>& focusMoments() const { return m_focusMoments; }
    void setFocusMoments(std::vector<FocusMoment> moments);
    const std::optional<VideoCopy>& videoCopy() const { return m_videoCopy; }
    void setVideoCopy(std::optional<VideoCopy> copy);
    const std::optional<QString>& musicName() const { return m_musicName; }
    void setMusicName(std::optional<QString> name);
    double musicDuration() const { return m_musicDuration; }
    void setMusicDuration(double seconds);

  signals:
    // After any of the edit's own signals, before its undo step is registered.
    void edited();
    void disabledZoomsChanged();
    void zoomEditsChanged();
    void addedZoomsChanged();
    void deletedZoomsChanged();
    void trimStartChanged();
    void trimEndChanged();
    void musicStartChanged();
    void musicEndChanged();
    void focusMomentsChanged();
    void videoCopyChanged();
    void musicNameChanged();
    void musicDurationChanged();

  private:
    template <class T>
    void assignEdit(T EditState::*member, T value, const QString& name, const QString& property,
                    void (EditSession::*changed)());
    std::vector<Overrides::AddedZoom>::const_iterator addedZoom(double id) const;
    Overrides::ZoomEdit zoomEdit(double id) const;
    // Removes the first added zoom with this id ("Zoom"); false when there is none.
    bool removeAddedZoom(double id);
    // Changes the added zoom with this id ("Zoom"), else the planned zoom's edit ("Zoom Edit").
    void changeZoom(double id, const std::function<void(Overrides::AddedZoom&)>& added,
                    const std::function<void(Overrides::ZoomEdit&)>& edit);

    EditState m_edit;
    UndoManager m_undo;
    UndoRegistrar m_registrar;
    bool m_suppressDirty = false;
    std::vector<FocusMoment> m_focusMoments;
    std::optional<VideoCopy> m_videoCopy;
    std::optional<QString> m_musicName;
    double m_musicDuration = 0;
};

}  // namespace mirvo::app
