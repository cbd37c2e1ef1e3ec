#include "app/model/render/ExportJobs.h"

#include <QFile>
#include <QThreadPool>
#include <algorithm>
#include <exception>
#include <utility>

#include "app/model/library/BundleFiles.h"
#include "app/model/system/ProgressThrottle.h"
#include "app/model/system/UserWork.h"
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
    ExportJobs::RenderInputs in;
};

// Plans the recording as the export shows it and writes the plan into the bundle. The music's
// beat is analysed afresh, framing hints are loaded or found, and a narration without a cached
// transcript is transcribed here. Throws what loading, the music read or the write throw;
// Cancelled once `stop` is asked between the slow steps.
EditPlan planForExport(const RenderJob& job, const SessionBundle& loaded,
                       const std::stop_token& stop) {
    EditPlanner::Inputs in = job.in.planner;
    in.events = loaded.events;
    in.meta = loaded.meta;
    const fs::path music = job.bundle / "music.m4a";
    if (fileExists(music))
        in.music = EditPlanner::MusicInfo{music.string(), job.in.music->beatGrid(music),
                                          job.in.musicStart, job.in.musicEnd};
    throwIfStopped(stop);
    try {
        in.framingHints = job.in.analyses->framingHints(loaded, stop);
    } catch (const std::exception&) {
        // The edit is planned without hints.
    }
    throwIfStopped(stop);
    in.config = PlanInputs::planConfig(job.in.settings);
    in.style = job.in.settings.styleSpec(job.in.desktopPicture);
    if (in.transcript.empty() && in.narration)
        in.transcript =
            PlanInputs::transcript(job.in.settings, job.in.analyses->transcript(loaded, stop));
    throwIfStopped(stop);
    in.output = PlanInputs::exportOutput(job.in.settings);
    EditPlan plan = EditPlanner::plan(in);
    PlanInputs::finishExportPlan(plan, job.in.settings, job.in.cards);
    replaceBundleFile(loaded.editPlanURL(), json::encode(plan));
    return plan;
}

}  // namespace

ExportJobs::ExportJobs(Context context, std::unique_ptr<DesktopShare> share,
                       std::shared_ptr<RenderEngine> engine, QObject* parent)
    : QObject(parent),
      m_context(std::move(context)),
      m_share(share ? std::move(share) : std::make_unique<NoDesktopShare>()),
      m_renderEngine(std::move(engine)) {}

ExportJobs::~ExportJobs() {
    m_results.close();
    m_renderStop.request_stop();
}

void ExportJobs::render(const std::optional<fs::path>& to) {
    const std::optional<fs::path> selected = m_context.selected();
    if (!selected || !idle()) return;
    const fs::path bundle = *selected;
    m_jobBundle = bundle;
    m_context.setPhase(Phase::rendering, 0);
    m_context.setErrorMessage(std::nullopt);
    m_context.saveOverrides(bundle);

    RenderJob job{.bundle = bundle,
                  .destination = to.value_or(defaultExportFile(bundle)),
                  .in = m_context.renderInputs(bundle)};

    // Only one render runs at a time, so the stop replaced here belongs to one that has ended.
    m_renderStop = std::stop_source();
    startUserWork([job = std::move(job), exporter = m_renderEngine, stop = m_renderStop.get_token(),
                   results = m_results, this] {
        // `this` is only reached through the queued calls, which never run once the jobs are
        // gone.
        const auto fail = [&](const QString& description) {
            results.post([this, description] {
                m_context.setPhase(Phase::idle, 0);
                m_context.setErrorMessage(QStringLiteral("Render failed: ") + description);
            });
        };
        try {
            const SessionBundle loaded = SessionBundle::load(job.bundle);
            const EditPlan plan = planForExport(job, loaded, stop);
            throwIfStopped(stop);
            ProgressThrottle throttle;
            exporter->exportMovie(
                loaded, plan, job.destination,
                [&results, &throttle, this](std::int64_t written, std::int64_t total) {
                    const double progress = static_cast<double>(written) /
                                            static_cast<double>(std::max<std::int64_t>(total, 1));
                    if (!throttle.due(progress)) return;
                    results.post([this, progress] {
                        if (m_context.phase() == Phase::rendering)
                            m_context.setPhase(Phase::rendering, progress);
                    });
                },
                stop);
            results.post([this, bundle = job.bundle, destination = job.destination,
                          moments = plan.focusMoments.value_or(std::vector<FocusMoment>{})] {
                finishRender(bundle, destination, moments);
            });
        } catch (const Cancelled&) {
            results.post([this] {
                m_context.setPhase(Phase::idle, 0);
                m_context.refreshLibrary();
                m_context.setToast(QStringLiteral("Export cancelled"), std::nullopt);
            });
        } catch (const std::exception& error) {
            fail(QString::fromUtf8(error.what()));
        } catch (...) {
            fail(QStringLiteral("unknown error"));
        }
    });
}

void ExportJobs::finishRender(const fs::path& bundle, const fs::path& destination,
                              std::vector<FocusMoment> moments) {
    // Another recording selected meanwhile keeps its own edit state; the rest is the
    // application's and follows the render whatever is selected.
    const bool stillSelected = m_context.selected() == bundle;
    if (stillSelected) m_context.setFocusMoments(std::move(moments));
    m_context.setPhase(Phase::idle, 0);
    // The stale mark speaks of the file beside the recording, the one the last-export actions
    // hand on: a copy written elsewhere leaves that file as old as it was.
    if (stillSelected && destination == defaultExportFile(bundle)) m_context.clearRenderStale();
    ++m_renderGeneration;
    emit renderGenerationChanged();
    m_context.refreshLibrary();
    m_context.setToast(QStringLiteral("Video exported"), destination);
    const std::optional<fs::path> owner = std::exchange(m_onRenderCompleteBundle, std::nullopt);
    if (auto action = std::exchange(m_onRenderComplete, nullptr); action && owner == bundle)
        action();
}

void ExportJobs::cancelRender() {
    m_renderStop.request_stop();
}

void ExportJobs::setOnRenderComplete(std::function<void()> action) {
    m_onRenderComplete = std::move(action);
    m_onRenderCompleteBundle = m_context.selected();
}

void ExportJobs::exportFromSheet() {
    // Checked before anything changes: the completion action installed below would otherwise
    // be run by the render already going.
    if (!m_context.selected() || !idle()) return;
    // Taken before the sheet is told to close: a sheet that forgets its choice as it closes must
    // not take the destination of this export with it.
    const fs::path target = *sheetExportFile();
    const std::optional<fs::path> destination = std::exchange(m_exportDestination, std::nullopt);
    const bool reveal = m_context.settings().revealAfterExport;
    setShowExport(false);
    if (m_context.settings().exportFormat == "gif") {
        const fs::path bundle = *m_context.selected();
        // A movie of the edit as it stands is the user's file too: it is read, never rendered
        // over.
        if (!m_context.renderStale() && fileExists(defaultExportFile(bundle))) {
            setOnRenderComplete(nullptr);
            makeGif(bundle, target, reveal);
            return;
        }
        // The GIF is made from the movie this render writes, even when another recording is
        // selected by the time it ends.
        setOnRenderComplete([this, bundle, target, reveal] { makeGif(bundle, target, reveal); });
        render(std::nullopt);
        return;
    }
    if (reveal)
        setOnRenderComplete([this, target] { m_share->showInFolder(target); });
    else
        setOnRenderComplete(nullptr);
    render(destination);
}

std::optional<fs::path> ExportJobs::sheetExportFile() const {
    const std::optional<fs::path>& selected = m_context.selected();
    if (!selected) return std::nullopt;
    fs::path file = m_exportDestination.value_or(defaultExportFile(*selected));
    if (m_context.settings().exportFormat == "gif") file.replace_extension(".gif");
    return file;
}

void ExportJobs::showToastFileInFolder() {
    if (const std::optional<fs::path>& file = m_context.toastFile()) m_share->showInFolder(*file);
}

void ExportJobs::exportGIF(const std::optional<fs::path>& to, bool reveal) {
    const std::optional<fs::path> selected = m_context.selected();
    if (!selected) return;
    const fs::path movie = defaultExportFile(*selected);
    makeGif(*selected, to.value_or(fs::path(movie).replace_extension(".gif")), reveal);
}

void ExportJobs::makeGif(const fs::path& bundle, const fs::path& target, bool reveal) {
    const fs::path source = defaultExportFile(bundle);
    if (!idle() || !fileExists(source)) return;
    m_jobBundle = bundle;
    m_context.setPhase(Phase::exportingGIF, 0);
    startUserWork([exporter = m_renderEngine, source, target, reveal, results = m_results, this] {
        std::optional<QString> failure;
        try {
            exporter->makeGif(source, target, kGifFps, kGifMaxWidth);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        // `this` is only reached through the queued call, which never runs once the jobs are
        // gone.
        results.post([this, failure, target, reveal] {
            m_context.setPhase(Phase::idle, 0);
            if (failure) {
                m_context.setErrorMessage(QStringLiteral("GIF export failed: ") + *failure);
                return;
            }
            m_context.setToast(QStringLiteral("GIF exported"), target);
            if (reveal) m_share->showInFolder(target);
        });
    });
}

void ExportJobs::revealRender() {
    const std::optional<fs::path> selected = m_context.selected();
    if (!selected) return;
    const fs::path movie = defaultExportFile(*selected);
    if (fileExists(movie)) m_share->showInFolder(movie);
}

void ExportJobs::copyRenderToClipboard() {
    const std::optional<fs::path> selected = m_context.selected();
    if (!selected) return;
    const fs::path movie = defaultExportFile(*selected);
    if (!fileExists(movie)) return;
    m_share->copyFile(movie);
    m_context.setToast(QStringLiteral("Video copied to clipboard"), std::nullopt);
}

// ---- Sharing: the share button and the actions of its menu ----

void ExportJobs::setShowExport(bool show) {
    m_showExport = show;
    emit showExportChanged();
}

std::optional<fs::path> ExportJobs::selectedExport() const {
    const std::optional<SessionItem> item = m_context.selectedItem();
    if (!item || !item->hasRender) return std::nullopt;
    return defaultExportFile(item->url);
}

void ExportJobs::shareLastExport() {
    const std::optional<SessionItem> item = m_context.selectedItem();
    if (!item) return;
    if (!item->hasRender) {
        m_context.setToast(QStringLiteral("Export the video first"), std::nullopt);
        setShowExport(true);
        return;
    }
    emit shareMenuRequested(QFile::decodeName(defaultExportFile(item->url).c_str()));
}

void ExportJobs::shareOpenWithDefaultApplication() {
    if (const auto file = selectedExport()) m_share->openWithDefaultApplication(*file);
}

void ExportJobs::shareEmail() {
    if (const auto file = selectedExport(); file && canEmail()) m_share->email(*file);
}

bool ExportJobs::canEmail() const {
    return m_share->canEmail();
}

void ExportJobs::reportShareFailure(const QString& description) {
    m_context.setToast(QStringLiteral("Sharing failed: ") + description, std::nullopt);
}

void ExportJobs::revealSession(const SessionItem& item) {
    m_share->showInFolder(item.url);
}

}  // namespace mirvo::app
