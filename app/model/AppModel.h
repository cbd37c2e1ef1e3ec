#pragma once
// The one application-wide object: a facade over the model's parts (the library and selection in
// RecordingLibrary, the selected recording's edit and undo in EditSession, the main window's
// flags in MainWindowState) that keeps the rest (settings, render, takes, capture
// tools) and wires the parts to each other in one place (the constructor). Views observe its
// signals, which fire on every assignment (also of an equal value), and call its operations; a
// view that needs only a part may take the part. Every change of the settings or of the edit runs
// one path: mark the export stale, feed the preview, save (settings.json at once, overrides.json
// 0.6 s after the last change) and register undo. GUI thread only.
// The analyses of each recording, the music's beat grids and the preview feed: RecordingAnalyses.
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
#include "app/model/analyses/RecordingAnalyses.h"
#include "app/model/edit/EditSession.h"
#include "app/model/edit/EditState.h"
#include "app/model/edit/PlanInputs.h"
#include "app/model/library/RecordingLibrary.h"
#include "app/model/library/SessionItem.h"
#include "app/model/recording/AreaPick.h"
#include "app/model/settings/AppSettings.h"
#include "app/model/settings/SettingsTab.h"
#include "app/model/settings/ShortcutAction.h"
#include "app/model/system/MainWindowHost.h"
#include "app/model/system/MainWindowState.h"
#include "app/model/system/Permissions.h"
#include "app/model/system/QueuedResults.h"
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
    // Scans the sessions folder into library; selects a recording when none is selected; writes
    // the search index.
    void refreshLibrary();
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
    // The user's programs run as a take begins and stops while notifications are muted.
    FocusShortcuts& focusShortcuts() { return *m_services.focusShortcuts; }

    bool showInspector() const { return m_showInspector; }
    void setShowInspector(bool show);
    SettingsTab inspectorTab() const { return m_inspectorTab; }
    void setInspectorTab(SettingsTab tab);
    bool showWelcome() const { return m_showWelcome; }
    void setShowWelcome(bool show);
    // The tour was taken or skipped: remembered for the next start, and hidden now.
    void finishWelcome();
    // The desktop's icons, switched from the tray's panel.
    DesktopIcons& desktopIcons() { return *m_services.desktopIcons; }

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
    // Installs the audio file `file` as the selected recording's "music.m4a", byte for byte
    // through a scratch file renamed over the old track, so a failed copy keeps it (said in
    // errorMessage). The recording's own "music.m4a" is not copied onto itself. Then names the
    // track (`name`, else the file's name), drops its grid, resets the section ("Music Section")
    // and reads length and beat anew. True when the track is installed; false without a selection
    // or when the copy failed.
    bool setMusic(const std::filesystem::path& file, std::optional<QString> name = std::nullopt);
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

    // ---- Update check (AppModelUpdates.cpp) ----
    // Seconds after the last check (of either kind) that the weekly check at launch is due.
    static constexpr double kUpdateCheckInterval = 604'800;
    // The user default holding the date (ISO 8601, UTC) that the last check started.
    static const QString kLastUpdateCheck;
    // The running version as the settings and About windows show it: "1.4.2 (57)".
    QString appVersion() const;
    // At launch: a silent check when the weekly check is on and the last one started more than
    // seven days ago (or never, or at a date that does not read).
    void checkForUpdatesIfDue();
    // Stores now as the last check and fetches the version file, returning at once. A newer
    // version is offered in an alert whose "Download" opens its address in the browser, for a
    // silent check too; when not silent, the toast says that this version is up to date or that
    // the check failed.
    void checkForUpdates(bool silent);

    // Shortcut bindings and the global hot keys (AppModelShortcuts.cpp).
    // Stores `combo` for `action` in the settings' shortcuts, in one assignment of the settings;
    // none, or the action's default combination, removes its entry instead.
    void setCombo(const std::optional<KeyCombo>& combo, ShortcutAction action);
    // The first other action, in declaration order, whose effective combination is this action's.
    std::optional<ShortcutAction> shortcutConflict(ShortcutAction action) const;
    // A global hot key as messages name it: the combination it grabs with these settings and
    // what it does, e.g. "Ctrl+Alt+R (record)".
    static QString hotkeyLabel(const AppSettings& settings, ShortcutAction action);
    // Whether the desktop shows the tray icon, from which a take can be stopped; its owner says so
    // at start-up and whenever a tray comes or goes. Without one, errorMessage says how a take
    // stops instead; a tray that comes takes that sentence away again. True until told.
    bool trayShown() const { return m_trayShown; }
    void setTrayShown(bool shown);
    // While a new combination is typed, the global hot keys must not catch it: a grabbed key
    // never reaches the application's window, and it would start a take. Each suspension gives
    // both hot keys back to the window system until its resume; the last resume registers them
    // again with the shortcuts then in force. A resume without a suspension does nothing.
    void suspendHotkeys();
    void resumeHotkeys();
    bool hotkeysSuspended() const { return m_hotkeySuspensions > 0; }

    // ---- Recording lifecycle (AppModelRecording.cpp) ----
  public:
    static constexpr std::int64_t kLeastFreeBytesToRecord = 2'000'000'000;
    static constexpr std::int64_t kDiskGuardStopBytes = 500'000'000;
    static constexpr double kDiskGuardPeriod = 5;  // seconds
    static constexpr double kAreaPickerDelay = app::kAreaPickerDelay;
    static constexpr double kDroppedFrameShare = 0.02;  // above: the take may stutter
    // The record hot key: stops a take, cancels a countdown, or, when idle with the screen, input
    // and accessibility grants, records the display under the pointer; else nothing.
    void toggleRecording();
    // When idle and the recordings' volume has room: counts down, then records `target`.
    void startRecording(const capture::CaptureTarget& target);
    // When idle: hides the application and lets the user drag the area to record.
    void pickArea();
    void cancelCountdown();
    // Ends the take once, however many ask; a reason (the disk guard's, a stream's end) is said
    // as an early stop, and so are the tracks that stopped or switched during the take (which the
    // panels showed as it happened). The take stops on a pool thread; phase stays recording until
    // it has.
    void stopRecording(std::exception_ptr systemReason);
    // ---- Screenshot commands (AppModelScreenshots.cpp) ----
    // Each returns at once. The application comes back when the capture ends or is cancelled,
    // unless a take counts down or records then: what came back would be in its picture, so only
    // the editor window opens. Every failure replaces errorMessage.
    static constexpr double kScreenshotDelay = 0.35;  // seconds after hiding, before a screen shot
    // Hides the application and, after kScreenshotDelay, captures the display under the pointer
    // with the settings of that moment.
    void screenshotScreen();
    // Hides the application and, after kAreaPickerDelay, lets the user drag the area to capture,
    // with the settings of the moment it is picked; a cancelled pick says nothing.
    void screenshotArea();
    // The scrolling capture with the settings of this call; no picture says "Scrolling capture
    // did not complete.".
    void screenshotScrolling();
    // Captures `target` now (the window picker's choice) with the settings of this moment and
    // opens the picture in the screenshot editor; a failure says "Screenshot failed: " and why.
    void screenshot(const capture::CaptureTarget& target);
    int countdownRemaining() const { return m_countdownRemaining; }
    // When the take began (UTC); none outside a take.
    const std::optional<QDateTime>& recordingStarted() const { return m_recordingStarted; }
    bool isStopping() const { return m_isStopping; }
    Q_SIGNAL void countdownRemainingChanged();
    Q_SIGNAL void recordingStartedChanged();

  private:
    struct Recording;  // the take under way, shared with its pool tasks
    void setCountdownRemaining(int seconds);
    void setRecordingStarted(std::optional<QDateTime> started);
    void countdownTick(const capture::CaptureTarget& target, int remaining, int total);
    void beginCapture(const capture::CaptureTarget& target);
    void runTakeTask(const std::shared_ptr<Recording>& recording, bool start);
    void takeStarted(const std::shared_ptr<Recording>& recording, std::exception_ptr error);
    void takeStopped(const std::shared_ptr<Recording>& recording, std::exception_ptr error,
                     bool quitting);
    void checkFreeSpace();
    // Shows the application again, unless a take counts down or records.
    void showApplicationUnlessTakeRuns();
    // The end of every screenshot: the application back, then the editor with `shot` and
    // `settings`, or errorMessage = `failure` when there is no picture.
    void finishScreenshot(std::optional<Screenshot> shot, const AppSettings& settings,
                          const QString& failure);
    // Quitting: cancels a countdown, or stops the take and waits until it is finished.
    void finishRecordingForQuit();
    std::shared_ptr<Recording> m_recording;
    int m_countdownRemaining = 0;
    std::optional<QDateTime> m_recordingStarted;
    bool m_isStopping = false;
    Clock::TimerId m_countdownTimer = 0, m_diskGuard = 0, m_pickTimer = 0;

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
    // Says in errorMessage which hot keys the last registration (at start-up or after a
    // rebinding) did not get.
    void reportTakenHotkeys();
    // What reportTakenHotkeys says: the hot keys another app holds and, without a tray, how a take
    // stops; none when all is well.
    std::optional<QString> reachMessage() const;
    bool m_trayShown = true;
    int m_hotkeySuspensions = 0;
    std::optional<QString> m_reachMessage;  // the text reportTakenHotkeys set last

    // ---- Takes a crash cut off (AppModelRecovery.cpp) ----
    // Says in errorMessage, ahead of a message already there, that start-up completed these
    // bundles and that their ends may be missing; nothing for none.
    void reportRecoveredTakes(const std::vector<std::filesystem::path>& bundles);
    // ---- end of takes a crash cut off ----
    // The parts' signals: re-emitted as the model's own, and the effects one part's change has on
    // the rest of the model.
    void wireParts();
    void saveOverrides(const std::filesystem::path& bundle);
    void runPendingSave();
    // The answer of an update check that compared with `runningVersion`; none: the fetch failed.
    void finishUpdateCheck(const std::optional<QByteArray>& body, const QString& runningVersion,
                           bool silent);

    AppServices m_services;
    RecordingLibrary m_recordings;
    EditSession m_editSession;
    MainWindowState m_window;
    std::unique_ptr<RecordingAnalyses> m_analyses;  // made once the services are complete
    Phase m_phase;
    std::filesystem::path m_settingsFile;
    std::unique_ptr<PermissionMonitor> m_permissionMonitor;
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

    // The way back of the facade's pool tasks (the music's length, takes and export), closed first
    // thing in the destructor.
    QueuedResults m_results{this};

    // ---- Sharing the export on this computer (AppModelShare.cpp) ----
  public:
    // The export sheet is shown.
    bool showExport() const { return m_showExport; }
    void setShowExport(bool show);
    // The share button: nothing without a listed selection; without its default export file the
    // toast "Export the video first" and the export sheet; else shareMenuRequested with that file.
    void shareLastExport();
    // The share menu's other actions on the selected recording's default export file (Copy and
    // Show in Folder are copyRenderToClipboard and revealRender); each does nothing while there is
    // none.
    void shareOpenWithDefaultApplication();
    void shareEmail();  // also nothing without a mail client
    // Whether a mail client can take the export as an attachment.
    bool canEmail() const;
    // What the desktop did not take, said in the toast "Sharing failed: " + description.
    void reportShareFailure(const QString& description);
    // Shows a recording's bundle folder in the file manager; a failure comes back as the share
    // actions' do.
    void revealSession(const SessionItem& item);

  signals:
    void showExportChanged();
    // The window answers with the share menu for `file`.
    void shareMenuRequested(const QString& file);

  private:
    // The selected recording's default export file; none without a listed selection or export.
    std::optional<std::filesystem::path> selectedExport() const;
    bool m_showExport = false;
    // ---- end of sharing ----

    // ---- Render and export (AppModelRender.cpp) ----
  public:
    // Renders the selected recording to `to`, or to its default export file, and returns at once:
    // saves the overrides, takes every input now and plans, writes "editplan.json" and exports in
    // a pool task. Progress goes to phase; the end to toast ("Video exported", "Export cancelled")
    // or errorMessage ("Render failed: "). Only a render to the default export file clears
    // renderStale. Refused unless the phase is idle, so neither a take nor a running export is
    // disturbed.
    void render(const std::optional<std::filesystem::path>& to = std::nullopt);
    // The window's cancel control: stops the running render; nothing when none runs.
    void cancelRender();
    // The export sheet's export button: takes exportDestination, hides the sheet and renders as
    // its format, reveal switch and destination say (a GIF is made from the MP4 at the default
    // export file and written to the destination with the extension "gif"; an MP4 there that is
    // not stale is used as it is, unrendered); the reveal shows the file written last. Refused
    // unless idle.
    void exportFromSheet();
    // The file exportFromSheet would write now; none without a selection.
    std::optional<std::filesystem::path> sheetExportFile() const;
    // The toast's file in the file manager; nothing when the toast names none.
    void showToastFileInFolder();
    // Makes a GIF (12 per second, at most 960 pixels wide) of the selected recording's default
    // export file, to `to` or beside it; nothing without that file or unless idle.
    void exportGIF(const std::optional<std::filesystem::path>& to, bool reveal);
    // Shows the default export file in the file manager; puts it on the clipboard as a file.
    // Nothing without that file.
    void revealRender();
    void copyRenderToClipboard();
    // Raised by one after each successful render.
    int renderGeneration() const { return m_renderGeneration; }
    // The file chosen in the export sheet's save panel; none: beside the recording.
    const std::optional<std::filesystem::path>& exportDestination() const {
        return m_exportDestination;
    }
    void setExportDestination(std::optional<std::filesystem::path> file) {
        m_exportDestination = std::move(file);
    }
    // Run once after the next successful render, then cleared; a failed or cancelled one keeps it.
    // It belongs to the recording selected when it is set: a render of another one drops it
    // unrun, so a sheet's choice left by a failed export never acts on a later recording's.
    const std::function<void()>& onRenderComplete() const { return m_onRenderComplete; }
    void setOnRenderComplete(std::function<void()> action) {
        m_onRenderComplete = std::move(action);
        m_onRenderCompleteBundle = selectedSession();
    }

  signals:
    void renderGenerationChanged();

  private:
    bool idle() const { return m_phase.kind == Phase::Kind::idle; }
    // What a render's end changes; the edit's own state only when `bundle` is still selected, and
    // the stale mark only when `destination` is its default export file.
    void finishRender(const std::filesystem::path& bundle, const std::filesystem::path& destination,
                      std::vector<FocusMoment> moments);
    // The GIF of `bundle`'s default export file, the recording named when it was asked for.
    void makeGif(const std::filesystem::path& bundle, const std::filesystem::path& target,
                 bool reveal);
    std::shared_ptr<RenderEngine> m_renderEngine;  // shared with the tasks still running
    int m_renderGeneration = 0;
    std::optional<std::filesystem::path> m_exportDestination;
    std::function<void()> m_onRenderComplete;
    std::optional<std::filesystem::path> m_onRenderCompleteBundle;  // whose render it waits for
    // The recording the running export or GIF works on; none outside those phases.
    std::optional<std::filesystem::path> m_jobBundle;
    // The latest render's stop, kept after it ends. The model going away stops it, so quitting
    // never waits for an export.
    struct RenderStop {
        std::stop_source source;
        ~RenderStop() { source.request_stop(); }
    } m_renderStop;
    // ---- end of render and export ----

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
