#pragma once
// The one application-wide object: a thin facade that owns the model's parts, keeps what they
// share (the settings, the phase, the error message and the toast) and wires the parts to each
// other in one place (wireParts and the parts' contexts in AppModel.cpp). The parts:
//   RecordingLibrary   the recordings listed, the search, the renaming and the selection
//   EditSession        the selected recording's edit, its undo, plan, copy and music as loaded
//   RecordingAnalyses  what the analyses found in each recording, the transcript's edits, the
//                      music's beat grids and the preview feed
//   ExportJobs         the render and GIF of the selected recording, the sheet's choices, sharing
//   TakeLifecycle      a take from the record command to its stop, and cut-off takes' report
//   CaptureTools       the screenshot commands, desktop icons and focus hooks
//   HotkeyBindings     the shortcuts' bindings and the global hot keys
//   UpdateChecker      the weekly and the asked-for update check
//   MainWindowState    the main window's fit and flags
// A view that needs only a part takes the part. Views observe the facade's signals, which fire on
// every assignment (also of an equal value). Every change of the settings or of the edit runs one
// path: mark the export stale, feed the preview, save (settings.json at once, overrides.json 0.6 s
// after the last change) and register undo. GUI thread only.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <utility>
#include <vector>

#include "app/model/AppServices.h"
#include "app/model/capture/CaptureTools.h"
#include "app/model/analyses/RecordingAnalyses.h"
#include "app/model/edit/EditSession.h"
#include "app/model/edit/EditState.h"
#include "app/model/edit/PlanInputs.h"
#include "app/model/library/LibraryScans.h"
#include "app/model/library/RecordingLibrary.h"
#include "app/model/library/SessionItem.h"
#include "app/model/recording/AreaPick.h"
#include "app/model/recording/TakeLifecycle.h"
#include "app/model/render/ExportJobs.h"
#include "app/model/settings/AppSettings.h"
#include "app/model/settings/HotkeyBindings.h"
#include "app/model/settings/SettingsTab.h"
#include "app/model/settings/ShortcutAction.h"
#include "app/model/system/MainWindowHost.h"
#include "app/model/system/MainWindowState.h"
#include "app/model/system/Permissions.h"
#include "app/model/system/QueuedResults.h"
#include "app/model/system/UpdateChecker.h"
#include "core/AnalysisRecords.h"
#include "core/EditPlanTracks.h"
#include "core/SessionBundle.h"
#include "core/SideMediaPlans.h"
#include "intelligence/VideoCopy.h"
#include "planner/BeatGrid.h"
#include "planner/EditPlanner.h"

namespace mirvo::app {

class AppModel final : public QObject {
    Q_OBJECT

  public:
    static constexpr double kSaveDelay = 0.6;  // seconds after the last edit
    static constexpr double kLeastZoomHold = EditSession::kLeastZoomHold;
    static constexpr double kAddedZoomHold = EditSession::kAddedZoomHold;
    static constexpr double kFallbackZoomLevel = EditSession::kFallbackZoomLevel;

    // What the application is doing. Two values are equal when their kind is, and for rendering
    // their progress too.
    struct Phase {
        enum class Kind { idle, countingDown, recording, rendering, exportingGIF };
        Kind kind = Kind::idle;
        double progress = 0;  // of a render, 0 to 1; means nothing for the other kinds

        static Phase rendering(double progress) { return {Kind::rendering, progress}; }
        bool operator==(const Phase& other) const {
            return kind == other.kind && (kind != Kind::rendering || progress == other.progress);
        }
    };

    // Start-up: loads the settings (an undecodable file is first kept as "settings.json.bad", or
    // under the next free name), takes the permission snapshot, reads the inspector's state from
    // the user defaults, completes the takes a crash cut off (see TakeRecovery; said in
    // errorMessage), removes the scratch files of exports that were killed, scans
    // `sessionsFolder` and selects a recording, starts the permission poll, registers the hot
    // keys (a key another application holds is said in errorMessage) and asks for an update
    // check; writes no file but a recovered take's and the user default "selectedSession".
    explicit AppModel(AppServices services, QObject* parent = nullptr);
    AppModel(AppServices services, std::filesystem::path sessionsFolder, QObject* parent = nullptr);
    // Runs prepareToQuit.
    ~AppModel() override;

    // The parts; they live as long as the model.
    RecordingLibrary& recordings() { return m_recordings; }
    const RecordingLibrary& recordings() const { return m_recordings; }
    EditSession& editSession() { return m_editSession; }
    const EditSession& editSession() const { return m_editSession; }
    MainWindowState& mainWindowState() { return m_window; }
    CaptureTools& captureTools() { return *m_captureTools; }
    HotkeyBindings& hotkeyBindings() { return *m_hotkeyBindings; }
    const HotkeyBindings& hotkeyBindings() const { return *m_hotkeyBindings; }
    UpdateChecker& updateChecker() { return *m_updateChecker; }
    TakeLifecycle& takes() { return m_takes; }
    ExportJobs& exportJobs() { return m_exports; }
    const ExportJobs& exportJobs() const { return m_exports; }
    RecordingAnalyses& analyses() { return *m_analyses; }
    const RecordingAnalyses& analyses() const { return *m_analyses; }

    // Stops a take under way and waits until it is finished (or cancels a countdown), runs the
    // pending save of overrides.json now and waits for every queued file write, so that quitting
    // mid-take or right after an edit keeps it.
    void prepareToQuit();
    // The Quit command: prepareToQuit, then ends the application's event loop. A take under way
    // is saved before the application goes.
    void quit();

    const Phase& phase() const { return m_phase; }
    void setPhase(Phase phase);

    const AppSettings& settings() const { return m_settings; }
    // Saves settings.json, marks the export stale when the change reaches the movie
    // (PlanInputs::changesExport), registers undo "Settings" and, when the shortcuts differ,
    // re-registers the hot keys (unless suspended) and emits shortcutsChanged.
    void setSettings(AppSettings settings);
    // Copies the picture `source` beside the settings file as "background." and its extension
    // (letter case kept) through a scratch file renamed over any earlier one, then stores its
    // path and chooses it ("custom") in one settings write. Nothing is copied when `source` is
    // that stored file already. A failed copy leaves the stored file and the settings as they
    // were: false.
    bool useBackgroundImage(const std::filesystem::path& source);

    bool renderStale() const { return m_renderStale; }
    void setRenderStale(bool stale);
    // True while a recording is being loaded: edits then mark nothing stale and register no undo.
    bool suppressDirty() const { return m_editSession.suppressDirty(); }
    void setSuppressDirty(bool suppress) { m_editSession.setSuppressDirty(suppress); }
    // The bundle folder of the current recording.
    const std::optional<std::filesystem::path>& selectedSession() const {
        return m_recordings.selected();
    }
    void setSelectedSession(std::optional<std::filesystem::path> bundle) {
        m_recordings.setSelected(std::move(bundle));
    }

    // The edit of the selected recording (see EditSession). Each setter runs the change observer.
    const EditState& edit() const { return m_editSession.edit(); }
    void setDisabledZooms(std::set<double> value) {
        m_editSession.setDisabledZooms(std::move(value));
    }
    void setZoomEdits(std::map<double, Overrides::ZoomEdit> value) {
        m_editSession.setZoomEdits(std::move(value));
    }
    void setAddedZooms(std::vector<Overrides::AddedZoom> value) {
        m_editSession.setAddedZooms(std::move(value));
    }
    void setDeletedZooms(std::set<double> value) {
        m_editSession.setDeletedZooms(std::move(value));
    }
    void setTrimStart(double value) { m_editSession.setTrimStart(value); }
    void setTrimEnd(double value) { m_editSession.setTrimEnd(value); }
    void setMusicStart(double value) { m_editSession.setMusicStart(value); }
    void setMusicEnd(double value) { m_editSession.setMusicEnd(value); }

    // The timeline's zoom operations; `id` is an added zoom's id or a planned zoom's source time.
    void moveZoom(double id, double toSource) { m_editSession.moveZoom(id, toSource); }
    void resizeZoom(double id, double hold) { m_editSession.resizeZoom(id, hold); }
    void setZoomLevel(double id, double level) { m_editSession.setZoomLevel(id, level); }
    // At the second level of the settings' camera intensity.
    void addZoom(double atSource);
    void deleteZoom(double id) { m_editSession.deleteZoom(id); }
    void resetZoom(double id) { m_editSession.resetZoom(id); }
    void toggleZoom(const FocusMoment& moment) { m_editSession.toggleZoom(moment); }

    // Nothing while a recording loads or none is selected; else marks the export stale, feeds the
    // preview and schedules the save of overrides.json into the bundle selected now.
    void markRenderStale();
    // Registers `old` under the undo `name`, merging a burst of changes of one property.
    template <class T, class Restore>
    void registerUndo(const QString& name, const QString& property, T old, Restore restore) {
        m_editSession.registerUndo(name, property, std::move(old), std::move(restore));
    }
    UndoManager& undoManager() { return m_editSession.undoManager(); }

    // The library (see RecordingLibrary): the recordings of the sessions folder, newest first,
    // and the selection.
    const std::filesystem::path& sessionsFolder() const { return m_recordings.sessionsFolder(); }
    const std::vector<SessionItem>& library() const { return m_recordings.items(); }
    void setLibrary(std::vector<SessionItem> library) { m_recordings.setItems(std::move(library)); }
    const QString& librarySearch() const { return m_recordings.search(); }
    void setLibrarySearch(QString search) { m_recordings.setSearch(std::move(search)); }
    // The library items the search text finds, in library order.
    std::vector<SessionItem> filteredLibrary() const { return m_recordings.filtered(); }
    // The listed item of the selected bundle; none when nothing is selected or it is not listed.
    std::optional<SessionItem> selectedItem() const { return m_recordings.selectedItem(); }
    // The recording whose title the rename sheet edits.
    const std::optional<SessionItem>& renaming() const { return m_recordings.renaming(); }
    void setRenaming(std::optional<SessionItem> item) { m_recordings.setRenaming(std::move(item)); }
    // Scans the sessions folder again off the GUI thread (writing the search index there) and
    // returns at once. When the scan ends: its items become library, a recording is selected
    // when none is, then `then` runs. Of scans that overlap only the latest is applied, once,
    // and every `then` runs after it.
    void refreshLibrary(std::function<void()> then = nullptr);
    // A scan is under way whose items are not in library yet.
    bool libraryScanning() const { return m_scans->scanning(); }
    // Makes `bundle` the current recording (none: no recording): first writes a pending save of
    // overrides.json into the recording it leaves, then clears the undo history and errorMessage
    // (which then names the tracks that stopped or switched during its take, see TrackWarnings),
    // reads the new one's copy, plan, music and overrides without marking anything stale, loads
    // the preview and starts the analyses.
    void selectSession(std::optional<std::filesystem::path> bundle);
    // Rewrites the title in the item's meta.json (see SessionLibrary::rename) and rescans; a
    // failure leaves the file and the library as they were and says "Rename failed: " and why in
    // errorMessage.
    void renameSession(const SessionItem& item, const QString& title);
    // Unless canMoveToTrash refuses: asks, then moves the bundle and, when the item has one, its
    // default export file to the Trash, and rescans. When the bundle cannot go, nothing changes
    // (the recording stays listed and selected) but errorMessage: "Could not move to Trash: " and
    // why; when only the export cannot, the same message after the rescan.
    void deleteSession(const SessionItem& item);
    // Whether `item` may go to the Trash now: not while an export or a GIF works on its files, nor
    // on anyone's while such a job runs for a recording not known.
    bool canMoveToTrash(const SessionItem& item) const;
    // A bundle path handed over by desktop search or a later start: brings the application to
    // the front and selects the recording when it is listed.
    void openFromSearch(const QString& identifier);

    // The selected recording's plan, copy and music as loaded.
    const std::vector<FocusMoment>& focusMoments() const { return m_editSession.focusMoments(); }
    void setFocusMoments(std::vector<FocusMoment> moments) {
        m_editSession.setFocusMoments(std::move(moments));
    }
    const std::optional<VideoCopy>& videoCopy() const { return m_editSession.videoCopy(); }
    void setVideoCopy(std::optional<VideoCopy> copy) {
        m_editSession.setVideoCopy(std::move(copy));
    }
    const std::optional<QString>& musicName() const { return m_editSession.musicName(); }
    void setMusicName(std::optional<QString> name) { m_editSession.setMusicName(std::move(name)); }
    double musicDuration() const { return m_editSession.musicDuration(); }
    void setMusicDuration(double seconds) { m_editSession.setMusicDuration(seconds); }

    // The five grants, kept current by a 1.5 s poll, and what the user can do about a missing one.
    const Permissions& permissions() const;
    const std::optional<QString>& permissionHint() const;
    PermissionMonitor& permissionMonitor() { return *m_permissionMonitor; }

    bool showInspector() const { return m_showInspector; }
    void setShowInspector(bool show);
    SettingsTab inspectorTab() const { return m_inspectorTab; }
    void setInspectorTab(SettingsTab tab);
    bool showWelcome() const { return m_showWelcome; }
    void setShowWelcome(bool show);
    // The tour was taken or skipped: remembered for the next start, and hidden now.
    void finishWelcome();

    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(std::optional<QString> message);
    const std::optional<QString>& toast() const { return m_toast; }
    // A toast about a file just written names it in `file`; any other toast names none.
    void setToast(std::optional<QString> message,
                  std::optional<std::filesystem::path> file = std::nullopt);
    const std::optional<std::filesystem::path>& toastFile() const { return m_toastFile; }

    // Free bytes on the volume of `folder`; the largest int64 when that cannot be told.
    static std::int64_t freeBytes(const std::filesystem::path& folder);

    // ---- Music choice (AppModelMusic.cpp) ----
    // Installs the audio file `file` as the selected recording's "music.m4a", byte for byte: the
    // copy runs off the GUI thread into a scratch file in the recording, which replaces the old
    // track on the GUI thread, so a failed copy keeps it (said in errorMessage). The recording's
    // own "music.m4a" is not copied onto itself. Then names the track (`name`, else the file's
    // name), drops its grid, resets the section ("Music Section") and reads length and beat anew.
    // Nothing is installed when another recording is selected by then, or a later choice or a
    // removal came first. Returns at once: false without a selection, else true, and `installed`
    // gets the outcome later on the GUI thread (at once for the recording's own track).
    bool setMusic(const std::filesystem::path& file, std::optional<QString> name = std::nullopt,
                  std::function<void(bool installed)> installed = nullptr);
    // Deletes the selected recording's music and credit files and clears the music state.
    void removeMusic();
    // Reads the length of the selected recording's music into musicDuration in the background;
    // 0 at once without a music file. A length that arrives after another recording was
    // selected, or after a later read was asked for, is dropped.
    void loadMusicDuration();

    // ---- Plan inputs (AppModelPlanInputs.cpp) ----
    // Each reads the selected bundle's files at the time of the call ("meta.json" anew each
    // time) and keeps nothing.
    struct Narration {
        std::vector<TranscriptSegment> transcript;  // blanked texts while captions are off
        std::optional<NarrationPlan> plan;          // when the bundle holds "narration.wav"
    };
    Narration currentNarration() const;
    std::optional<NarrationPlan> currentSystemAudio() const;
    std::optional<WebcamPlan> currentWebcam() const;
    // Reads no file while both cards are off; reads the recording's title once per selection and
    // library scan (a rename rescans).
    PlanInputs::Cards currentCards() const;


  public:
    static constexpr double kAreaPickerDelay = app::kAreaPickerDelay;

  private:
    // Shows the application again, unless a take counts down or records.
    void showApplicationUnlessTakeRuns();

  public:
  signals:
    void phaseChanged();
    void settingsChanged();
    // After settingsChanged, only when the settings' shortcuts differ from before: most writes
    // (each step of a slider) leave them alone.
    void shortcutsChanged();
    void renderStaleChanged();
    void selectedSessionChanged();
    void disabledZoomsChanged();
    void zoomEditsChanged();
    void addedZoomsChanged();
    void deletedZoomsChanged();
    void trimStartChanged();
    void trimEndChanged();
    void musicStartChanged();
    void musicEndChanged();
    void showInspectorChanged();
    void inspectorTabChanged();
    void showWelcomeChanged();
    void errorMessageChanged();
    void toastChanged();
    void libraryChanged();
    void librarySearchChanged();
    void renamingChanged();
    void focusMomentsChanged();
    void videoCopyChanged();
    void musicNameChanged();
    void musicDurationChanged();
    void permissionsChanged();
    void permissionHintChanged();

  private:
    // The parts' signals: re-emitted as the model's own, and the effects one part's change has on
    // the rest of the model.
    void wireParts();
    // What the recording part reads and changes in the rest of the model.
    TakeLifecycle::Links takeLinks();
    // What the export part asks of the rest of the model.
    ExportJobs::Context exportContext();
    void saveOverrides(const std::filesystem::path& bundle);
    void runPendingSave();
    // A scan's items become library; a recording is selected when none is.
    void applyScan(std::vector<SessionItem> items);

    AppServices m_services;
    RecordingLibrary m_recordings;
    EditSession m_editSession;
    MainWindowState m_window;
    // Made once the services have their stand-ins, which they use.
    std::unique_ptr<CaptureTools> m_captureTools;
    std::unique_ptr<HotkeyBindings> m_hotkeyBindings;
    std::unique_ptr<UpdateChecker> m_updateChecker;
    TakeLifecycle m_takes;
    std::unique_ptr<RecordingAnalyses> m_analyses;  // made once the services are complete
    Phase m_phase;
    std::filesystem::path m_settingsFile;
    ExportJobs m_exports;
    std::unique_ptr<PermissionMonitor> m_permissionMonitor;
    std::unique_ptr<LibraryScans> m_scans;
    AppSettings m_settings;
    bool m_renderStale = false;
    // meta.json's title of the selected recording as last read; unread: none. The cards ask for
    // it at every change of the settings.
    mutable std::optional<std::optional<std::string>> m_selectedTitle;
    bool m_showInspector = true;
    SettingsTab m_inspectorTab = SettingsTab::edit;
    bool m_showWelcome = true;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_toast;
    std::optional<std::filesystem::path> m_toastFile;
    Clock::TimerId m_saveTimer = 0;      // the pending save of overrides.json, 0 when none
    std::filesystem::path m_saveBundle;  // the bundle that pending save writes into

    // Starts `task` on the global pool; nothing once the application object is gone. Every
    // background task of the model (the music's length, takes and exports) starts here and
    // posts its result through m_results.
    static void runOnPool(std::function<void()> task);
    // What the preview plans from beside the analyses' findings: the settings, the edit as
    // overrides, the narration with its transcript and the webcam of the selected recording.
    PreviewInputs previewBasis() const;

    // Music choice.
    std::optional<std::filesystem::path> selectedMusicFile() const;
    std::uint64_t m_musicDurationRequest = 0;  // the latest read of the length
    std::uint64_t m_musicChoice = 0;           // the latest choice or removal of the track
    // The chosen track is in place: names it and starts over with its section, length and beat.
    void installMusic(const std::filesystem::path& file, std::optional<QString> name);

    // The way back of every pool task (analyses, music and takes), closed first thing in the
    // The way back of the facade's pool tasks (the music's length, takes and export), closed first
    // thing in the destructor.
    QueuedResults m_results{this};

    // ---- The main window's size and the pickers' flags (see MainWindowState) ----
  public:
    void setMainWindow(MainWindowHost* window) { m_window.setMainWindow(window); }
    MainWindowHost* mainWindow() const { return m_window.mainWindow(); }
    double mainContentHeight() const { return m_window.mainContentHeight(); }
    void setMainContentHeight(double height) { m_window.setMainContentHeight(height); }
    void fitMainWindowToContent() { m_window.fitMainWindowToContent(); }
    void growMainWindowForLane() { m_window.growMainWindowForLane(); }
    bool showLibrary() const { return m_window.showLibrary(); }
    void setShowLibrary(bool show) { m_window.setShowLibrary(show); }
    bool pendingWindowPicker() const { return m_window.pendingWindowPicker(); }
    void setPendingWindowPicker(bool pending) { m_window.setPendingWindowPicker(pending); }
    bool pendingShotWindowPicker() const { return m_window.pendingShotWindowPicker(); }
    void setPendingShotWindowPicker(bool pending) { m_window.setPendingShotWindowPicker(pending); }

  signals:
    void showLibraryChanged();
    void pendingWindowPickerChanged();
    void pendingShotWindowPickerChanged();
    // ---- end of the main window ----
};

}  // namespace mirvo::app
