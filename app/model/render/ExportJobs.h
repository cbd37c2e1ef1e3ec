#pragma once
// The export part of the model: the render of the selected recording to MP4 with its progress and
// cancel, the GIF made from the finished movie, the export sheet's choices and handing the movie
// on to the desktop (file manager, clipboard, default application, mail). One job runs at a time;
// its inputs are taken on the GUI thread when it starts, it runs in a pool task on those copies
// and its results come back by a queued call. What it needs of the rest of the model (selection,
// settings, the edit, the phase, the toast) it asks through its Context. GUI thread only.
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "app/model/analyses/AnalysisEngines.h"
#include "app/model/analyses/MusicAnalysis.h"
#include "app/model/edit/PlanInputs.h"
#include "app/model/library/SessionItem.h"
#include "app/model/render/DesktopShare.h"
#include "app/model/render/RenderEngine.h"
#include "app/model/settings/AppSettings.h"
#include "app/model/system/QueuedResults.h"
#include "core/EditPlanTracks.h"
#include "planner/EditPlanner.h"

namespace mirvo::app {

class ExportJobs final : public QObject {
    Q_OBJECT

  public:
    // The application's phase as the jobs see it (take: a countdown or a recording); the facade
    // keeps it, shared with takes.
    enum class Phase { idle, take, rendering, exportingGIF };

    // What a render plans from besides the recording's files, as the model has it now.
    struct RenderInputs {
        AppSettings settings;
        AppSettings::DesktopPicture desktopPicture;
        // Overrides, transcript, narration, semantic notes, webcam and system audio.
        EditPlanner::Inputs planner;
        PlanInputs::Cards cards;
        double musicStart = 0;
        double musicEnd = 0;
        // Shared with the task, which may outlive the model.
        std::shared_ptr<AnalysisEngines> analyses;
        std::shared_ptr<MusicAnalysis> music;
    };

    // What the jobs ask of the rest of the model; every function is called on the GUI thread.
    struct Context {
        std::function<const std::optional<std::filesystem::path>&()> selected;
        // The listed item of the selected bundle.
        std::function<std::optional<SessionItem>()> selectedItem;
        std::function<const AppSettings&()> settings;
        std::function<bool()> renderStale;
        // The export of the selected recording is up to date again.
        std::function<void()> clearRenderStale;
        std::function<Phase()> phase;
        // `progress` of a render, 0 to 1; means nothing for the other phases.
        std::function<void(Phase, double progress)> setPhase;
        std::function<void(std::optional<QString>)> setErrorMessage;
        std::function<void(std::optional<QString>, std::optional<std::filesystem::path> file)>
            setToast;
        std::function<const std::optional<std::filesystem::path>&()> toastFile;
        // Writes the selected recording's pending overrides into `bundle` now.
        std::function<void(const std::filesystem::path& bundle)> saveOverrides;
        std::function<RenderInputs(const std::filesystem::path& bundle)> renderInputs;
        // The plan's focus moments of a render of the recording still selected.
        std::function<void(std::vector<FocusMoment>)> setFocusMoments;
        std::function<void()> refreshLibrary;
    };

    // `share` and `engine` are the desktop and the exporter the jobs use (a null share takes
    // nothing).
    ExportJobs(Context context, std::unique_ptr<DesktopShare> share,
               std::shared_ptr<RenderEngine> engine, QObject* parent = nullptr);
    // Closes the results and stops the latest render, so quitting never waits for an export.
    ~ExportJobs() override;
    // Drops every result still to come: the facade closes them before it begins to go.
    void closeResults() { m_results.close(); }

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
    void setOnRenderComplete(std::function<void()> action);

    // The recording the running export or GIF works on; none outside those phases, or when the
    // phase was set to a job's from elsewhere.
    const std::optional<std::filesystem::path>& jobBundle() const { return m_jobBundle; }
    // The phase left the jobs' phases: no job holds a recording's files any more.
    void jobEnded() { m_jobBundle.reset(); }

    // ---- Sharing the export on this computer ----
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
    void renderGenerationChanged();
    void showExportChanged();
    // The window answers with the share menu for `file`.
    void shareMenuRequested(const QString& file);

  private:
    bool idle() const { return m_context.phase() == Phase::idle; }
    // What a render's end changes; the edit's own state only when `bundle` is still selected, and
    // the stale mark only when `destination` is its default export file.
    void finishRender(const std::filesystem::path& bundle, const std::filesystem::path& destination,
                      std::vector<FocusMoment> moments);
    // The GIF of `bundle`'s default export file, the recording named when it was asked for.
    void makeGif(const std::filesystem::path& bundle, const std::filesystem::path& target,
                 bool reveal);
    // The selected recording's default export file; none without a listed selection or export.
    std::optional<std::filesystem::path> selectedExport() const;

    Context m_context;
    std::unique_ptr<DesktopShare> m_share;
    std::shared_ptr<RenderEngine> m_renderEngine;  // shared with the tasks still running
    int m_renderGeneration = 0;
    std::optional<std::filesystem::path> m_exportDestination;
    std::function<void()> m_onRenderComplete;
    std::optional<std::filesystem::path> m_onRenderCompleteBundle;  // whose render it waits for
    std::optional<std::filesystem::path> m_jobBundle;
    bool m_showExport = false;
    // The way back of the jobs' pool tasks.
    QueuedResults m_results{this};
    // The latest render's stop, kept after it ends.
    std::stop_source m_renderStop;
};

}  // namespace mirvo::app
