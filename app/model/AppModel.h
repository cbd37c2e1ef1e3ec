#pragma once
// The one application-wide object: a thin facade that owns the model's parts and wires them to
// each other in one place (wireParts and the parts' contexts in AppModel.cpp). It keeps only what
// needs several parts at once: start-up and quit, selecting, renaming and deleting a recording,
// the music choice and the plan's inputs. The parts:
//   AppStatus          the phase, the stale export, the error message and the toast
//   SettingsStore      settings.json
//   RecordingLibrary   the recordings listed, the search, the renaming and the selection
//   EditSession        the selected recording's edit, its undo, plan, copy and music as loaded
//   RecordingAnalyses  what the analyses found in each recording, the transcript's edits, the
//                      music's beat grids and the preview feed
//   ExportJobs         the render and GIF of the selected recording, the sheet's choices, sharing
//   TakeLifecycle      a take from the record command to its stop, and cut-off takes' report
//   CaptureTools       the screenshot commands, desktop icons and focus hooks
//   HotkeyBindings     the shortcuts' bindings and the global hot keys
//   UpdateChecker      the weekly and the asked-for update check
//   PermissionMonitor  the five grants and what to do about a missing one
//   MainWindowState    the main window's fit, its flags and the inspector's tab
// A view takes the parts it shows, the facade only when it needs the facade's own functions.
// Every change of the settings or of the edit runs one path: mark the export stale, feed the
// preview, save (settings.json at once, overrides.json 0.6 s after the last change) and register
// undo. GUI thread only.
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/model/AppServices.h"
#include "app/model/analyses/RecordingAnalyses.h"
#include "app/model/capture/CaptureTools.h"
#include "app/model/edit/EditSession.h"
#include "app/model/edit/PlanInputs.h"
#include "app/model/library/LibraryScans.h"
#include "app/model/library/RecordingLibrary.h"
#include "app/model/library/SessionItem.h"
#include "app/model/recording/TakeLifecycle.h"
#include "app/model/render/ExportJobs.h"
#include "app/model/settings/HotkeyBindings.h"
#include "app/model/settings/SettingsStore.h"
#include "app/model/system/AppStatus.h"
#include "app/model/system/MainWindowState.h"
#include "app/model/system/Permissions.h"
#include "app/model/system/QueuedResults.h"
#include "app/model/system/UpdateChecker.h"
#include "core/SideMediaPlans.h"

namespace mirvo::app {

class AppModel final : public QObject {
    Q_OBJECT

  public:
    static constexpr double kSaveDelay = 0.6;  // seconds after the last edit
    using Phase = AppStatus::Phase;

    // Start-up: loads the settings, takes the permission snapshot, reads the inspector's state
    // from the user defaults, completes the takes a crash cut off (see TakeRecovery; said in the
    // error message), removes the scratch files of exports that were killed, scans
    // `sessionsFolder` and selects a recording, starts the permission poll, registers the hot
    // keys (a key another application holds is said in the error message) and asks for an update
    // check; writes no file but a recovered take's and the user default "selectedSession".
    explicit AppModel(AppServices services, QObject* parent = nullptr);
    AppModel(AppServices services, std::filesystem::path sessionsFolder, QObject* parent = nullptr);
    // Runs prepareToQuit.
    ~AppModel() override;

    // The parts; they live as long as the model.
    AppStatus& status() { return m_status; }
    const AppStatus& status() const { return m_status; }
    SettingsStore& settingsStore() { return m_settings; }
    const SettingsStore& settingsStore() const { return m_settings; }
    RecordingLibrary& recordings() { return m_recordings; }
    const RecordingLibrary& recordings() const { return m_recordings; }
    EditSession& editSession() { return m_editSession; }
    const EditSession& editSession() const { return m_editSession; }
    RecordingAnalyses& analyses() { return *m_analyses; }
    const RecordingAnalyses& analyses() const { return *m_analyses; }
    ExportJobs& exportJobs() { return m_exports; }
    const ExportJobs& exportJobs() const { return m_exports; }
    TakeLifecycle& takes() { return m_takes; }
    CaptureTools& captureTools() { return *m_captureTools; }
    HotkeyBindings& hotkeyBindings() { return *m_hotkeyBindings; }
    const HotkeyBindings& hotkeyBindings() const { return *m_hotkeyBindings; }
    UpdateChecker& updateChecker() { return *m_updateChecker; }
    PermissionMonitor& permissionMonitor() { return *m_permissionMonitor; }
    const PermissionMonitor& permissionMonitor() const { return *m_permissionMonitor; }
    MainWindowState& mainWindowState() { return m_window; }
    const MainWindowState& mainWindowState() const { return m_window; }

    // Stops a take under way and waits until it is finished (or cancels a countdown), runs the
    // pending save of overrides.json now and waits for every queued file write, so that quitting
    // mid-take or right after an edit keeps it.
    void prepareToQuit();
    // The Quit command: prepareToQuit, then ends the application's event loop. A take under way
    // is saved before the application goes; while an export or a GIF is being made the user is
    // asked first, and nothing happens unless the answer is to quit.
    void quit();

    // Nothing while a recording loads or none is selected; else marks the export stale, feeds the
    // preview and schedules the save of overrides.json into the bundle selected now.
    void markRenderStale();
    // A zoom at the second level of the settings' camera intensity (see EditSession::addZoom).
    void addZoom(double atSource);

    // ---- The recordings (the list and the selection are RecordingLibrary's) ----
    // Scans the sessions folder again off the GUI thread (writing the search index there) and
    // returns at once. When the scan ends: its items become the library, a recording is selected
    // when none is, then `then` runs. Of scans that overlap only the latest is applied, once,
    // and every `then` runs after it.
    void refreshLibrary(std::function<void()> then = nullptr);
    // A scan is under way whose items are not in the library yet.
    bool libraryScanning() const { return m_scans->scanning(); }
    // Makes `bundle` the current recording (none: no recording): first writes a pending save of
    // overrides.json into the recording it leaves, then clears the undo history and the error
    // message (which then names the tracks that stopped or switched during its take, see
    // TrackWarnings), reads the new one's copy, plan, music and overrides without marking
    // anything stale, loads the preview and starts the analyses.
    void selectSession(std::optional<std::filesystem::path> bundle);
    // Rewrites the title in the item's meta.json (see SessionLibrary::rename) and rescans; a
    // failure leaves the file and the library as they were and says "Rename failed: " and why in
    // the error message.
    void renameSession(const SessionItem& item, const QString& title);
    // Unless canMoveToTrash refuses: asks, then moves the bundle and, when the item has one, its
    // default export file to the Trash, and rescans. When the bundle cannot go, nothing changes
    // (the recording stays listed and selected) but the error message: "Could not move to Trash: "
    // and why; when only the export cannot, the same message after the rescan.
    void deleteSession(const SessionItem& item);
    // Whether `item` may go to the Trash now: not while an export or a GIF works on its files, nor
    // on anyone's while such a job runs for a recording not known.
    bool canMoveToTrash(const SessionItem& item) const;
    // A bundle path handed over by desktop search or a later start: brings the application to
    // the front and selects the recording when it is listed.
    void openFromSearch(const QString& identifier);

    // ---- Music choice (AppModelMusic.cpp) ----
    // Installs the audio file `file` as the selected recording's "music.m4a", byte for byte: the
    // copy runs off the GUI thread into a scratch file in the recording, which replaces the old
    // track on the GUI thread, so a failed copy keeps it (said in the error message). The
    // recording's own "music.m4a" is not copied onto itself. Then names the track (`name`, else
    // the file's name), drops its grid, resets the section ("Music Section") and reads length and
    // beat anew. Nothing is installed when another recording is selected by then, or a later
    // choice or a removal came first. Returns at once: false without a selection, else true, and
    // `installed` gets the outcome later on the GUI thread (at once for the recording's own
    // track).
    bool setMusic(const std::filesystem::path& file, std::optional<QString> name = std::nullopt,
                  std::function<void(bool installed)> installed = nullptr);
    // Deletes the selected recording's music and credit files and clears the music state.
    void removeMusic();
    // Reads the length of the selected recording's music into the edit session's musicDuration in
    // the background; 0 at once without a music file. A length that arrives after another
    // recording was selected, or after a later read was asked for, is dropped.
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

  private:
    // The parts' signals: the effects one part's change has on the rest of the model.
    void wireParts();
    // What the recording part reads and changes in the rest of the model.
    TakeLifecycle::Links takeLinks();
    // What the export part asks of the rest of the model.
    ExportJobs::Context exportContext();
    // A change of the settings: the export goes stale when it reaches the movie, and undo
    // "Settings" brings `before` back.
    void settingsReplaced(const AppSettings& before);
    void saveOverrides(const std::filesystem::path& bundle);
    void runPendingSave();
    // Shows the application again, unless a take counts down or records.
    void showApplicationUnlessTakeRuns();
    // What the preview plans from beside the analyses' findings: the settings, the edit as
    // overrides, the narration with its transcript and the webcam of the selected recording.
    PreviewInputs previewBasis() const;
    const std::optional<std::filesystem::path>& selected() const { return m_recordings.selected(); }
    std::optional<std::filesystem::path> selectedMusicFile() const;
    // Starts `task` on the work pool; nothing once the application object is gone. The
    // facade's background tasks (the music's length) start here and post through m_results.
    static void runOnPool(std::function<void()> task);
    // A scan's items become the library; a recording is selected when none is.
    void applyScan(std::vector<SessionItem> items);
    // The chosen track is in place: names it and starts over with its section, length and beat.
    void installMusic(const std::filesystem::path& file, std::optional<QString> name);

    AppServices m_services;
    AppStatus m_status;
    SettingsStore m_settings;
    RecordingLibrary m_recordings;
    EditSession m_editSession;
    MainWindowState m_window;
    // Made once the services have their stand-ins, which they use.
    std::unique_ptr<CaptureTools> m_captureTools;
    std::unique_ptr<HotkeyBindings> m_hotkeyBindings;
    std::unique_ptr<UpdateChecker> m_updateChecker;
    TakeLifecycle m_takes;
    std::unique_ptr<RecordingAnalyses> m_analyses;
    ExportJobs m_exports;
    std::unique_ptr<PermissionMonitor> m_permissionMonitor;
    std::unique_ptr<LibraryScans> m_scans;
    // meta.json's title of the selected recording as last read; unread: none. The cards ask for
    // it at every change of the settings.
    mutable std::optional<std::optional<std::string>> m_selectedTitle;
    Clock::TimerId m_saveTimer = 0;            // the pending save of overrides.json, 0 when none
    std::filesystem::path m_saveBundle;        // the bundle that pending save writes into
    std::uint64_t m_musicDurationRequest = 0;  // the latest read of the music's length
    std::uint64_t m_musicChoice = 0;           // the latest choice or removal of the track
    // The way back of the facade's pool tasks, closed first thing in the destructor.
    QueuedResults m_results{this};
};

}  // namespace mirvo::app
