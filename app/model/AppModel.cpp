#include "AppModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

#include "app/model/capture/StitchedScrollingCapture.h"
#include "app/model/edit/PlanInputs.h"
#include "app/model/edit/SavedOverrides.h"
#include "app/model/library/BundleFiles.h"
#include "app/model/library/SessionLibrary.h"
#include "app/model/recording/TakeRecovery.h"
#include "app/model/recording/TrackWarnings.h"
#include "app/model/recording/X11CaptureService.h"
#include "app/model/settings/WallpaperCatalog.h"
#include "app/model/system/WorkPool.h"
#include "core/EditPlan.h"
#include "core/FileIO.h"
#include "core/Json.h"
#include "core/ScratchJournal.h"
#include "platform/PermissionProbe.h"

namespace mirvo::app {
namespace {

// Where export jobs list their scratch files while they run: beside the settings.
std::filesystem::path exportJournals(const std::filesystem::path& settingsFile) {
    return settingsFile.parent_path() / "exports-in-progress";
}

// Asked before the Quit command ends an export or a GIF under way; the first button quits.
Alert quitDuringJobAlert(const AppModel::Phase& phase) {
    const bool gif = phase.kind == AppModel::Phase::Kind::exportingGIF;
    return {gif ? QStringLiteral("Quit Mirvo while the GIF is being made?")
                : QStringLiteral("Quit Mirvo while the video is being exported?"),
            gif ? QStringLiteral("Quitting now stops the GIF before it is finished.")
                : QStringLiteral("Quitting now stops the export before it is finished."),
            {QStringLiteral("Quit"), QStringLiteral("Keep Exporting")}};
}

// A title, a caption and a post: far less than this.
constexpr std::size_t kCopyLimit = std::size_t{1} << 20;

// The phase as the export part sees it, and the phase it asks for.
ExportJobs::Phase jobPhase(AppModel::Phase::Kind kind) {
    using Kind = AppModel::Phase::Kind;
    if (kind == Kind::idle) return ExportJobs::Phase::idle;
    if (kind == Kind::rendering) return ExportJobs::Phase::rendering;
    if (kind == Kind::exportingGIF) return ExportJobs::Phase::exportingGIF;
    return ExportJobs::Phase::take;
}
AppModel::Phase appPhase(ExportJobs::Phase phase, double progress) {
    if (phase == ExportJobs::Phase::rendering) return AppModel::Phase::rendering(progress);
    if (phase == ExportJobs::Phase::exportingGIF)
        return AppModel::Phase{AppModel::Phase::Kind::exportingGIF};
    return {};  // the jobs never start a take
}

const QString kSelectedSession = QStringLiteral("selectedSession");

}  // namespace

AppModel::AppModel(AppServices services, QObject* parent)
    : AppModel(std::move(services), SessionLibrary::sessionsDir(), parent) {}

AppModel::AppModel(AppServices services, std::filesystem::path sessionsFolder, QObject* parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_settings(AppSettings::fileURL(), m_services.fileWriter),
      m_recordings(std::move(sessionsFolder)),
      m_editSession(m_services.clock),
      m_takes(m_services, m_recordings.sessionsFolder(), takeLinks()),
      m_exports(exportContext(), std::move(m_services.share),
                m_services.render ? std::move(m_services.render)
                                  : makeRenderEngine(exportJournals(m_settings.file()))) {
    if (!m_services.userDefaults) m_services.userDefaults = std::make_unique<UserDefaults>();
    if (!m_services.preview) m_services.preview = std::make_unique<NoPreviewFeed>();
    if (!m_services.hotkeys) m_services.hotkeys = std::make_unique<NoHotkeys>();
    if (!m_services.updates) m_services.updates = std::make_unique<NoUpdateCheck>();
    if (!m_services.alerts) m_services.alerts = std::make_unique<NoAlerts>();
    if (!m_services.trash) m_services.trash = std::make_unique<SystemTrash>();
    if (!m_services.desktopPicture)
        m_services.desktopPicture = WallpaperCatalog::shared().desktopPicture();
    if (!m_services.permissionProbe) m_services.permissionProbe = platform::makePermissionProbe();
    if (!m_services.music) m_services.music = makeMusicAnalysis();
    if (!m_services.panels) m_services.panels = std::make_unique<NoRecordingPanels>();
    if (!m_services.capture) m_services.capture = std::make_unique<X11CaptureService>();
    if (!m_services.focusShortcuts)
        m_services.focusShortcuts = std::make_unique<NoFocusShortcuts>();
    if (!m_services.desktopIcons) m_services.desktopIcons = std::make_unique<NoDesktopIcons>();
    if (!m_services.analysisEngines)
        m_services.analysisEngines = std::make_unique<NoAnalysisEngines>();
    if (!m_services.bundles) m_services.bundles = std::make_shared<BundleCache>();
    RecordingAnalyses::Context context;
    context.selected = [this] { return selected(); };
    context.musicSection = [this] {
        return std::pair{m_editSession.edit().musicStart, m_editSession.edit().musicEnd};
    };
    context.previewBasis = [this] { return previewBasis(); };
    m_analyses = std::make_unique<RecordingAnalyses>(
        RecordingAnalyses::Services{std::move(m_services.analysisEngines), m_services.music,
                                    m_services.bundles, m_services.fileWriter, *m_services.preview},
        std::move(context));
    if (!m_services.screenshots)
        m_services.screenshots = std::make_unique<NoScreenshotTool>(m_services.clock);
    if (!m_services.screenshotEditor)
        m_services.screenshotEditor = std::make_unique<NoScreenshotEditor>();
    if (!m_services.scrollingCapture)
        m_services.scrollingCapture = std::make_unique<StitchedScrollingCapture>(
            *m_services.panels, *m_services.screenshots, m_services.clock,
            std::make_unique<platform::NoScroller>());
    const auto settingsNow = [this]() -> const AppSettings& { return m_settings.settings(); };
    m_captureTools = std::make_unique<CaptureTools>(
        CaptureTools::Services{m_services.clock, *m_services.panels, *m_services.screenshots,
                               *m_services.screenshotEditor, *m_services.scrollingCapture,
                               *m_services.desktopIcons, *m_services.focusShortcuts},
        settingsNow, [this] { showApplicationUnlessTakeRuns(); });
    m_hotkeyBindings = std::make_unique<HotkeyBindings>(
        *m_services.hotkeys,
        HotkeyBindings::Owner{
            settingsNow,
            [this](AppSettings settings) { m_settings.setSettings(std::move(settings)); },
            [this]() -> const std::optional<QString>& { return m_status.errorMessage(); },
            [this](std::optional<QString> message) {
                m_status.setErrorMessage(std::move(message));
            }});
    m_updateChecker = std::make_unique<UpdateChecker>(
        UpdateChecker::Services{*m_services.updates, *m_services.userDefaults, m_services.clock,
                                *m_services.alerts},
        settingsNow);
    wireParts();

    m_permissionMonitor =
        std::make_unique<PermissionMonitor>(*m_services.permissionProbe, m_services.clock);
    m_window.restore(*m_services.userDefaults);

    // Only here, before the first scan: no take of this process can be writing yet.
    const std::vector<std::filesystem::path> recovered =
        TakeRecovery::recoverCutOffTakes(m_recordings.sessionsFolder());
    // An export killed last time, or cut off by a crash, left its intermediates beside its
    // destination; an export still running elsewhere keeps its own.
    ScratchJournal::removeLeftovers(exportJournals(m_settings.file()));
    m_scans = std::make_unique<LibraryScans>(
        m_recordings.sessionsFolder(),
        [this](std::vector<SessionItem> items) { applyScan(std::move(items)); });
    // The first scan on the spot: the window opens on the library and its selection, which the
    // hot keys and the update check come after; only its search index is written off the thread.
    applyScan(SessionLibrary::scan(m_recordings.sessionsFolder()));
    m_scans->index(m_recordings.items());
    m_permissionMonitor->startPolling();
    m_hotkeyBindings->registerHotkeys();
    m_takes.reportRecoveredTakes(recovered);
    m_updateChecker->checkForUpdatesIfDue();
}

AppModel::~AppModel() {
    m_results.close();
    m_exports.closeResults();
    m_analyses->close();
    prepareToQuit();
}

void AppModel::prepareToQuit() {
    // The application's end waits for the pool's tasks: a transcription or a model server's
    // answer may take minutes.
    m_analyses->cancelAll();
    // A take cut off here would leave a bundle without meta.json, which the library never lists.
    m_takes.finishRecordingForQuit();
    runPendingSave();
    m_services.fileWriter.flush();
}

void AppModel::quit() {
    // Quitting stops an export or a GIF half made; the user may have forgotten it runs.
    if (m_status.phase().isJob() &&
        m_services.alerts->runAlert(quitDuringJobAlert(m_status.phase())) != 0)
        return;
    prepareToQuit();
    QCoreApplication::quit();
}

void AppModel::settingsReplaced(const AppSettings& before) {
    if (PlanInputs::changesExport(before, m_settings.settings())) markRenderStale();
    m_editSession.registerUndo(
        QStringLiteral("Settings"), QStringLiteral("settings"), before,
        [this](AppSettings previous) { m_settings.setSettings(std::move(previous)); });
}

void AppModel::wireParts() {
    // Any other phase, set by a job's end or by a take, ends the export's hold on its recording.
    // Connected first, so that every view hears of the phase after the hold is gone.
    connect(&m_status, &AppStatus::phaseChanged, this, [this] {
        if (!m_status.phase().isJob()) m_exports.jobEnded();
    });
    connect(&m_settings, &SettingsStore::replaced, this, &AppModel::settingsReplaced);
    // First of all that hear of new shortcuts: the views then see the hot keys that follow them.
    connect(&m_settings, &SettingsStore::shortcutsChanged, m_hotkeyBindings.get(),
            &HotkeyBindings::followShortcuts);

    // The cards' recording title is read once per selection and library scan.
    connect(&m_recordings, &RecordingLibrary::itemsChanged, this,
            [this] { m_selectedTitle.reset(); });
    connect(&m_recordings, &RecordingLibrary::selectionChanged, this,
            [this] { m_selectedTitle.reset(); });
    // Every edit marks the export stale, feeds the preview and schedules the save.
    connect(&m_editSession, &EditSession::edited, this, &AppModel::markRenderStale);

    connect(m_captureTools.get(), &CaptureTools::failed, this,
            [this](const QString& message) { m_status.setErrorMessage(message); });
    connect(m_updateChecker.get(), &UpdateChecker::announced, this,
            [this](const QString& message) { m_status.setToast(message); });
    connect(&m_takes, &TakeLifecycle::recordingSaved, this, [this](const auto& bundle) {
        // The take is listed and selected at once, from its own meta.json: what the take has to
        // say follows in the message field, which a selection clears. The rest of the folder
        // comes with the scan.
        if (auto item = SessionLibrary::readItem(bundle)) {
            if (!SessionLibrary::find(m_recordings.items(), bundle)) {
                std::vector<SessionItem> items = m_recordings.items();
                items.push_back(std::move(*item));
                SessionLibrary::sortNewestFirst(items);
                m_recordings.setItems(std::move(items));
            }
            selectSession(bundle);
        }
        refreshLibrary();
    });
    // An edited transcript is an edit: the export goes stale, the preview is fed and overrides are
    // saved; a caption file that could not be written is said like any other failure.
    connect(m_analyses.get(), &RecordingAnalyses::transcriptEdited, this,
            &AppModel::markRenderStale);
    connect(m_analyses.get(), &RecordingAnalyses::captionSaveFailed, this,
            [this](const QString& message) { m_status.setErrorMessage(message); });
}

TakeLifecycle::Links AppModel::takeLinks() {
    TakeLifecycle::Links links;
    links.phase = [this] {
        switch (m_status.phase().kind) {
            case Phase::Kind::idle:
                return TakePhase::idle;
            case Phase::Kind::countingDown:
                return TakePhase::countingDown;
            case Phase::Kind::recording:
                return TakePhase::recording;
            default:
                return TakePhase::busy;
        }
    };
    links.setPhase = [this](TakePhase phase) {
        m_status.setPhase(Phase{phase == TakePhase::countingDown ? Phase::Kind::countingDown
                                : phase == TakePhase::recording  ? Phase::Kind::recording
                                                                 : Phase::Kind::idle});
    };
    links.settings = [this]() -> const AppSettings& { return m_settings.settings(); };
    links.permissions = [this]() -> const Permissions& {
        return m_permissionMonitor->permissions();
    };
    links.errorMessage = [this]() -> const std::optional<QString>& {
        return m_status.errorMessage();
    };
    links.setErrorMessage = [this](std::optional<QString> message) {
        m_status.setErrorMessage(std::move(message));
    };
    links.listedItem = [this](const std::filesystem::path& bundle) {
        return SessionLibrary::find(m_recordings.items(), bundle);
    };
    return links;
}

ExportJobs::Context AppModel::exportContext() {
    ExportJobs::Context context;
    context.selected = [this]() -> const std::optional<std::filesystem::path>& {
        return selected();
    };
    context.selectedItem = [this] { return m_recordings.selectedItem(); };
    context.settings = [this]() -> const AppSettings& { return m_settings.settings(); };
    context.renderStale = [this] { return m_status.renderStale(); };
    context.clearRenderStale = [this] { m_status.setRenderStale(false); };
    context.phase = [this] { return jobPhase(m_status.phase().kind); };
    context.setPhase = [this](ExportJobs::Phase phase, double progress) {
        m_status.setPhase(appPhase(phase, progress));
    };
    context.setErrorMessage = [this](std::optional<QString> message) {
        m_status.setErrorMessage(std::move(message));
    };
    context.setToast = [this](std::optional<QString> message,
                              std::optional<std::filesystem::path> file) {
        m_status.setToast(std::move(message), std::move(file));
    };
    context.toastFile = [this]() -> const std::optional<std::filesystem::path>& {
        return m_status.toastFile();
    };
    context.saveOverrides = [this](const std::filesystem::path& bundle) { saveOverrides(bundle); };
    context.renderInputs = [this](const std::filesystem::path& bundle) {
        ExportJobs::RenderInputs in{.settings = m_settings.settings(),
                                    .desktopPicture = m_services.desktopPicture};
        const auto item = m_recordings.selectedItem();
        in.planner.overrides = currentOverrides(
            m_editSession.edit(),
            PlanInputs::overridesDuration(item ? std::optional(item->duration) : std::nullopt));
        Narration narration = currentNarration();
        in.planner.transcript = std::move(narration.transcript);
        in.planner.narration = std::move(narration.plan);
        in.planner.semantics =
            PlanInputs::semantics(m_settings.settings(), m_analyses->cachedSemantics(bundle));
        in.planner.webcam = currentWebcam();
        in.planner.systemAudio = currentSystemAudio();
        in.cards = currentCards();
        in.musicStart = m_editSession.edit().musicStart;
        in.musicEnd = m_editSession.edit().musicEnd;
        in.analyses = m_analyses->engines();
        in.music = m_services.music;
        return in;
    };
    context.setFocusMoments = [this](std::vector<FocusMoment> moments) {
        m_editSession.setFocusMoments(std::move(moments));
    };
    context.refreshLibrary = [this] { refreshLibrary(); };
    return context;
}

void AppModel::addZoom(double atSource) {
    m_editSession.addZoom(atSource, PlanInputs::zoomLevels(m_settings.settings().cameraIntensity));
}

void AppModel::markRenderStale() {
    if (m_editSession.suppressDirty() || !selected()) return;
    m_status.setRenderStale(true);
    m_analyses->pushPreviewUpdate();
    if (m_saveTimer != 0) m_services.clock.cancel(m_saveTimer);
    m_saveBundle = *selected();
    m_saveTimer = m_services.clock.schedule(kSaveDelay, [this] { runPendingSave(); });
}

void AppModel::runPendingSave() {
    if (m_saveTimer == 0) return;
    m_services.clock.cancel(m_saveTimer);
    m_saveTimer = 0;
    // Never into a recording the user has left since the change.
    if (selected() == m_saveBundle) saveOverrides(m_saveBundle);
}

void AppModel::saveOverrides(const std::filesystem::path& bundle) {
    // A state JSON cannot write is dropped; the next edit tries again.
    if (auto bytes = encodeOverridesFile(m_editSession.edit()))
        m_services.fileWriter.writeBundleFile(overridesFile(bundle), std::move(*bytes));
}

void AppModel::refreshLibrary(std::function<void()> then) {
    m_scans->rescan(std::move(then));
}

void AppModel::applyScan(std::vector<SessionItem> items) {
    m_recordings.setItems(std::move(items));
    if (!selected()) {
        const auto choice = SessionLibrary::selectionAfterScan(
            m_recordings.items(), m_services.userDefaults->stringValue(kSelectedSession));
        if (choice) selectSession(choice);
    }
}

void AppModel::selectSession(std::optional<std::filesystem::path> bundle) {
    // The edit state is still the recording being left: an edit made less than the save delay
    // ago goes into that recording now, before the state is reset, instead of being dropped by
    // the delayed save's check that its recording is still the selected one.
    runPendingSave();
    m_editSession.clearHistory();
    m_editSession.setSuppressDirty(true);
    m_recordings.setSelected(bundle);
    if (bundle)
        m_services.userDefaults->setString(kSelectedSession, QFile::decodeName(bundle->c_str()));
    else
        m_services.userDefaults->remove(kSelectedSession);

    m_editSession.setFocusMoments({});
    m_editSession.setDisabledZooms({});
    m_editSession.setZoomEdits({});
    m_editSession.setAddedZooms({});
    m_editSession.setDeletedZooms({});
    m_editSession.setTrimStart(0);
    m_editSession.setTrimEnd(0);
    m_editSession.setMusicName(std::nullopt);
    m_editSession.setMusicStart(0);
    m_editSession.setMusicEnd(0);
    m_editSession.setMusicDuration(0);
    m_status.setErrorMessage(std::nullopt);
    m_editSession.setVideoCopy(std::nullopt);

    if (bundle) {
        // A track that stopped or switched during the take is said as long as the recording is.
        if (const QStringList tracks = TrackWarnings::of(*bundle); !tracks.isEmpty())
            m_status.setErrorMessage(tracks.join(QLatin1Char(' ')));
        if (auto copy = readJsonFile<VideoCopy>(*bundle / "copy.json", kCopyLimit))
            m_editSession.setVideoCopy(std::move(copy));
        const auto item = m_recordings.selectedItem();
        m_editSession.setTrimEnd(item ? item->duration : 0);
        if (fileExists(*bundle / "music.m4a")) {
            m_editSession.setMusicName(QStringLiteral("Music track added"));
            loadMusicDuration();
        }
        if (const auto plan =
                readJsonFile<EditPlan>(*bundle / "editplan.json", SessionBundle::kEditPlanLimit))
            m_editSession.setFocusMoments(plan->focusMoments.value_or(std::vector<FocusMoment>{}));
        // Reselecting a recording right after its pending save must read what that save wrote.
        m_services.fileWriter.waitFor(overridesFile(*bundle));
        if (const auto saved = loadOverridesFile(*bundle)) {
            EditState loaded = m_editSession.edit();
            applySavedOverrides(*saved, loaded);
            m_editSession.setDisabledZooms(loaded.disabledZooms);
            m_editSession.setZoomEdits(loaded.zoomEdits);
            m_editSession.setAddedZooms(loaded.addedZooms);
            m_editSession.setDeletedZooms(loaded.deletedZooms);
            // Absent bounds keep their reset values and are not assigned at all.
            if (saved->trimStart) m_editSession.setTrimStart(loaded.trimStart);
            if (saved->trimEnd) m_editSession.setTrimEnd(loaded.trimEnd);
            if (saved->musicStart) m_editSession.setMusicStart(loaded.musicStart);
            if (saved->musicEnd) m_editSession.setMusicEnd(loaded.musicEnd);
        }
    }

    m_editSession.setSuppressDirty(false);
    m_status.setRenderStale(false);
    m_services.preview->load(bundle);
    m_analyses->analyzeSelected();
    m_analyses->pushPreviewUpdate();
}

void AppModel::renameSession(const SessionItem& item, const QString& title) {
    try {
        SessionLibrary::rename(item, title);
    } catch (const std::exception& error) {
        m_status.setErrorMessage(QStringLiteral("Rename failed: ") +
                                 QString::fromUtf8(error.what()));
        return;
    }
    refreshLibrary();
}

bool AppModel::canMoveToTrash(const SessionItem& item) const {
    const bool job = m_status.phase().isJob();
    // Moving the files away midway would fail the job, or leave its output beside a recording
    // that is gone.
    const std::optional<std::filesystem::path>& working = m_exports.jobBundle();
    return !job || (working && *working != item.url);
}

void AppModel::deleteSession(const SessionItem& item) {
    if (!canMoveToTrash(item)) return;
    if (m_services.alerts->runAlert(SessionLibrary::trashAlert(item)) != 0) return;
    const auto trash = [this](const std::filesystem::path& path) -> std::optional<QString> {
        try {
            m_services.trash->moveToTrash(path);
            return std::nullopt;
        } catch (const std::exception& error) {
            return QStringLiteral("Could not move to Trash: ") + QString::fromUtf8(error.what());
        }
    };
    // Never deleted instead: a recording the Trash does not take stays where it is, listed.
    if (std::optional<QString> failure = trash(item.url)) {
        m_status.setErrorMessage(std::move(failure));
        return;
    }
    const std::optional<QString> exportFailure =
        item.hasRender ? trash(defaultExportFile(item.url)) : std::nullopt;
    if (selected() == item.url) m_recordings.setSelected(std::nullopt);
    // After the rescan, whose new selection clears the message field.
    refreshLibrary([this, exportFailure] {
        if (exportFailure) m_status.setErrorMessage(exportFailure);
    });
}

void AppModel::openFromSearch(const QString& identifier) {
    m_services.alerts->activateApplication();
    const std::filesystem::path bundle(QFile::encodeName(identifier).toStdString());
    if (SessionLibrary::find(m_recordings.items(), bundle)) selectSession(bundle);
}

void AppModel::showApplicationUnlessTakeRuns() {
    if (!m_status.phase().isTake()) m_services.panels->showApplication();
}

void AppModel::runOnPool(std::function<void()> task) {
    // Once the application object is gone there is no pool, and no event loop to apply a result.
    if (QThreadPool* pool = workPool()) pool->start(std::move(task));
}

}  // namespace mirvo::app
