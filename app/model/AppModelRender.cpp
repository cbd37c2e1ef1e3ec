// Export of the selected recording: the render to MP4 with its progress and cancel, the GIF made
// from the finished movie, and handing that movie to the desktop. The inputs are taken on the
// GUI thread when a render starts; planning and exporting run in one pool task on those copies,
// and every change of the model's state comes back by a queued call.
#include <algorithm>
#include <exception>
#include <utility>

#include "app/model/AppModel.h"
#include "app/model/edit/PlanInputs.h"
#include "app/model/edit/SavedOverrides.h"
#include "app/model/library/BundleFiles.h"
#include "core/Cancelled.h"
#include "core/FileIO.h"
#include "core/Json.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

constexpr double kGifFps = 12;
constexpr double kGifMaxWidth = 960;

// Everything a render plans from, copied from the model when it starts: later edits, settings
// changes and selections do not reach it.
struct RenderJob {
    fs::path bundle;
    fs::path destination;
    AppSettings settings;
    AppSettings::DesktopPicture desktopPicture;
    // The planner's inputs known on the GUI thread: overrides, transcript, narration, semantic
    // notes, webcam and system audio.
    EditPlanner::Inputs inputs;
    PlanInputs::Cards cards;
    double musicStart = 0;
    double musicEnd = 0;
};

// The engines a render task uses, shared with the model, which may be gone before the task ends.
struct RenderEngines {
    std::shared_ptr<AnalysisEngines> analyses;
    std::shared_ptr<MusicAnalysis> music;
};

// Plans the recording as the export shows it and writes the plan into the bundle. The music's
// beat is analysed afresh, framing hints are loaded or found, and a narration without a cached
// transcript is transcribed here. Throws what loading, the music read or the write throw;
// Cancelled once `stop` is asked between the slow steps.
EditPlan planForExport(const RenderJob& job, const SessionBundle& loaded,
                       const RenderEngines& engines, const std::stop_token& stop) {
    EditPlanner::Inputs in = job.inputs;
    in.events = loaded.events;
    in.meta = loaded.meta;
    const fs::path music = job.bundle / "music.m4a";
    if (fileExists(music))
        in.music = EditPlanner::MusicInfo{music.string(), engines.music->beatGrid(music),
                                          job.musicStart, job.musicEnd};
    throwIfStopped(stop);
    try {
        in.framingHints = engines.analyses->framingHints(loaded);
    } catch (const std::exception&) {
        // The edit is planned without hints.
    }
    throwIfStopped(stop);
    in.config = PlanInputs::planConfig(job.settings);
    in.style = job.settings.styleSpec(job.desktopPicture);
    if (in.transcript.empty() && in.narration)
        in.transcript = PlanInputs::transcript(job.settings, engines.analyses->transcript(loaded));
    throwIfStopped(stop);
    in.output = PlanInputs::exportOutput(job.settings);
    EditPlan plan = EditPlanner::plan(in);
    PlanInputs::finishExportPlan(plan, job.settings, job.cards);
    replaceBundleFile(loaded.editPlanURL(), json::encode(plan));
    return plan;
}

}  // namespace

void AppModel::render(const std::optional<fs::path>& to) {
    if (!selectedSession() || !idle()) return;
    const fs::path bundle = *selectedSession();
    m_jobBundle = bundle;
    setPhase(Phase::rendering(0));
    setErrorMessage(std::nullopt);
    saveOverrides(bundle);

    RenderJob job;
    job.bundle = bundle;
    job.destination = to.value_or(defaultExportFile(bundle));
    job.settings = m_settings;
    job.desktopPicture = m_services.desktopPicture;
    const auto item = selectedItem();
    job.inputs.overrides = currentOverrides(
        edit(), PlanInputs::overridesDuration(item ? std::optional(item->duration) : std::nullopt));
    Narration narration = currentNarration();
    job.inputs.transcript = std::move(narration.transcript);
    job.inputs.narration = std::move(narration.plan);
    job.inputs.semantics = PlanInputs::semantics(m_settings, m_analyses->cachedSemantics(bundle));
    job.inputs.webcam = currentWebcam();
    job.inputs.systemAudio = currentSystemAudio();
    job.cards = currentCards();
    job.musicStart = edit().musicStart;
    job.musicEnd = edit().musicEnd;

    // Only one render runs at a time, so the stop replaced here belongs to one that has ended.
    m_renderStop.source = std::stop_source();
    runOnPool([job = std::move(job),
               engines = RenderEngines{m_analyses->engines(), m_services.music},
               exporter = m_renderEngine, stop = m_renderStop.source.get_token(),
               results = m_results, this] {
        // `this` is only reached through the queued calls, which never run once the model is
        // gone.
        const auto fail = [&](const QString& description) {
            results.post([this, description] {
                setPhase(Phase{});
                setErrorMessage(QStringLiteral("Render failed: ") + description);
            });
        };
        try {
            const SessionBundle loaded = SessionBundle::load(job.bundle);
            const EditPlan plan = planForExport(job, loaded, engines, stop);
            throwIfStopped(stop);
            exporter->exportMovie(
                loaded, plan, job.destination,
                [&results, this](std::int64_t written, std::int64_t total) {
                    const double progress = static_cast<double>(written) /
                                            static_cast<double>(std::max<std::int64_t>(total, 1));
                    results.post([this, progress] {
                        if (m_phase.kind == Phase::Kind::rendering)
                            setPhase(Phase::rendering(progress));
                    });
                },
                stop);
            results.post([this, bundle = job.bundle, destination = job.destination,
                          moments = plan.focusMoments.value_or(std::vector<FocusMoment>{})] {
                finishRender(bundle, destination, moments);
            });
        } catch (const Cancelled&) {
            results.post([this] {
                setPhase(Phase{});
                refreshLibrary();
                setToast(QStringLiteral("Export cancelled"));
            });
        } catch (const std::exception& error) {
            fail(QString::fromUtf8(error.what()));
        } catch (...) {
            fail(QStringLiteral("unknown error"));
        }
    });
}

void AppModel::finishRender(const fs::path& bundle, const fs::path& destination,
                            std::vector<FocusMoment> moments) {
    // Another recording selected meanwhile keeps its own edit state; the rest is the
    // application's and follows the render whatever is selected.
    const bool stillSelected = selectedSession() == bundle;
    if (stillSelected) setFocusMoments(std::move(moments));
    setPhase(Phase{});
    // The stale mark speaks of the file beside the recording, the one the last-export actions
    // hand on: a copy written elsewhere leaves that file as old as it was.
    if (stillSelected && destination == defaultExportFile(bundle)) setRenderStale(false);
    ++m_renderGeneration;
    emit renderGenerationChanged();
    refreshLibrary();
    setToast(QStringLiteral("Video exported"), destination);
    const std::optional<fs::path> owner = std::exchange(m_onRenderCompleteBundle, std::nullopt);
    if (auto action = std::exchange(m_onRenderComplete, nullptr); action && owner == bundle)
        action();
}

void AppModel::cancelRender() {
    m_renderStop.source.request_stop();
}

void AppModel::exportFromSheet() {
    // Checked before anything changes: the completion action installed below would otherwise
    // be run by the render already going.
    if (!selectedSession() || !idle()) return;
    // Taken before the sheet is told to close: a sheet that forgets its choice as it closes must
    // not take the destination of this export with it.
    const fs::path target = *sheetExportFile();
    const std::optional<fs::path> destination = std::exchange(m_exportDestination, std::nullopt);
    const bool reveal = m_settings.revealAfterExport;
    setShowExport(false);
    if (m_settings.exportFormat == "gif") {
        // A movie of the edit as it stands is the user's file too: it is read, never rendered
        // over.
        if (!m_renderStale && fileExists(defaultExportFile(*selectedSession()))) {
            setOnRenderComplete(nullptr);
            makeGif(*selectedSession(), target, reveal);
            return;
        }
        // The GIF is made from the movie this render writes, even when another recording is
        // selected by the time it ends.
        setOnRenderComplete(
            [this, bundle = *selectedSession(), target, reveal] { makeGif(bundle, target, reveal); });
        render(std::nullopt);
        return;
    }
    if (reveal)
        setOnRenderComplete([this, target] { m_services.share->showInFolder(target); });
    else
        setOnRenderComplete(nullptr);
    render(destination);
}

std::optional<fs::path> AppModel::sheetExportFile() const {
    if (!selectedSession()) return std::nullopt;
    fs::path file = m_exportDestination.value_or(defaultExportFile(*selectedSession()));
    if (m_settings.exportFormat == "gif") file.replace_extension(".gif");
    return file;
}

void AppModel::showToastFileInFolder() {
    if (m_toastFile) m_services.share->showInFolder(*m_toastFile);
}

void AppModel::exportGIF(const std::optional<fs::path>& to, bool reveal) {
    if (!selectedSession()) return;
    const fs::path movie = defaultExportFile(*selectedSession());
    makeGif(*selectedSession(), to.value_or(fs::path(movie).replace_extension(".gif")), reveal);
}

void AppModel::makeGif(const fs::path& bundle, const fs::path& target, bool reveal) {
    const fs::path source = defaultExportFile(bundle);
    if (!idle() || !fileExists(source)) return;
    m_jobBundle = bundle;
    setPhase(Phase{Phase::Kind::exportingGIF});
    runOnPool([exporter = m_renderEngine, source, target, reveal, results = m_results, this] {
        std::optional<QString> failure;
        try {
            exporter->makeGif(source, target, kGifFps, kGifMaxWidth);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        // `this` is only reached through the queued call, which never runs once the model is
        // gone.
        results.post([this, failure, target, reveal] {
            setPhase(Phase{});
            if (failure) {
                setErrorMessage(QStringLiteral("GIF export failed: ") + *failure);
                return;
            }
            setToast(QStringLiteral("GIF exported"), target);
            if (reveal) m_services.share->showInFolder(target);
        });
    });
}

void AppModel::revealRender() {
    if (!selectedSession()) return;
    const fs::path movie = defaultExportFile(*selectedSession());
    if (fileExists(movie)) m_services.share->showInFolder(movie);
}

void AppModel::copyRenderToClipboard() {
    if (!selectedSession()) return;
    const fs::path movie = defaultExportFile(*selectedSession());
    if (!fileExists(movie)) return;
    m_services.share->copyFile(movie);
    setToast(QStringLiteral("Video copied to clipboard"));
}

}  // namespace mirvo::app
