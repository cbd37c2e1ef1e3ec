#include "app/model/recording/TakeLifecycle.h"

#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <system_error>
#include <utility>

#include "app/model/library/BundleFiles.h"
#include "app/model/recording/AreaPick.h"
#include "app/model/recording/StopPanelPlacement.h"
#include "app/model/recording/TakeRecovery.h"
#include "app/model/recording/TrackWarnings.h"
#include "app/model/settings/GlobalHotkeyService.h"
#include "app/model/system/QtXConnection.h"
#include "app/model/system/WorkPool.h"
#include "core/Error.h"
#include "platform/x11/X11DisplayServer.h"

namespace mirvo::app {

namespace fs = std::filesystem;

namespace {

// The keys the take's panels name beside Cancel and Stop: those that work now, as rebound.
QString stopKeys(const HotkeyService& hotkeys, const AppSettings& settings) {
    const auto combo = workingHotkey(hotkeys, settings, ShortcutAction::toggleRecording);
    return combo ? QString::fromStdString(combo->display()) : QString();
}

void removeFolder(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// What a take whose stop failed left behind.
enum class Remains {
    removed,    // it recorded nothing
    recovered,  // completed as a take a crash cut off, and listed
    kept,       // not complete yet (a full disk): the recovery at the next start tries again
};

// What a take records outlives a stop that fails: its files are completed when they allow it, as
// a crash's are at start-up, and the folder goes only when it holds nothing recorded. Its name
// was free when the take was named: the folder is this take's alone. Runs once the take has
// stopped, on the stop's pool thread: the recovery reads the whole movie.
Remains salvage(const fs::path& bundle) {
    if (TakeRecovery::recover(bundle)) return Remains::recovered;
    if (TakeRecovery::holdsAnythingRecorded(bundle)) return Remains::kept;
    removeFolder(bundle);
    return Remains::removed;
}

}  // namespace

struct TakeLifecycle::Recording {
    fs::path bundle;
    std::shared_ptr<Take> take;  // shared with the pool task running start() or stop()
    // The tracks the settings asked for, whether or not a device was there to record them.
    bool narration = false, webcam = false, systemAudio = false;
    bool starting = true;  // start() runs, or its result has not been handled yet
    bool stopAsked = false;
    std::exception_ptr stopReason;
    Remains remains = Remains::removed;  // after a failed stop, set by its task
    // Ready once start() and stop() have returned (holding what they threw), for quitting.
    std::shared_future<void> started, stopped;
};

namespace {

QString describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// "2025-03-07T14-05-09Z.mirvo" for the second `date` falls in; a name already taken in `folder`
// gets "-2", "-3"… before the extension, so two takes begun in one second keep their own folders.
fs::path newBundle(const fs::path& folder, double date) {
    const QString stamp =
        QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(date)), Qt::UTC)
            .toString(Qt::ISODate)
            .replace(QLatin1Char(':'), QLatin1Char('-'));
    const std::string base = stamp.toStdString();
    fs::path bundle = folder / (base + ".mirvo");
    std::error_code error;
    for (int n = 2; fs::exists(fs::symlink_status(bundle, error)); ++n)
        bundle = folder / (base + "-" + std::to_string(n) + ".mirvo");
    return bundle;
}

}  // namespace

TakeLifecycle::TakeLifecycle(AppServices& services, fs::path sessionsFolder, Links links,
                             QObject* parent)
    : QObject(parent),
      m_services(services),
      m_sessionsFolder(std::move(sessionsFolder)),
      m_links(std::move(links)) {}

TakeLifecycle::~TakeLifecycle() {
    m_results.close();
}

bool TakeLifecycle::takeRuns() const {
    const TakePhase phase = m_links.phase();
    return phase == TakePhase::countingDown || phase == TakePhase::recording;
}

void TakeLifecycle::setCountdownRemaining(int seconds) {
    m_countdownRemaining = seconds;
    emit countdownRemainingChanged();
}

void TakeLifecycle::setRecordingStarted(std::optional<QDateTime> started) {
    m_recordingStarted = std::move(started);
    emit recordingStartedChanged();
}

void TakeLifecycle::toggleRecording() {
    switch (m_links.phase()) {
        case TakePhase::recording:
            stopRecording(nullptr);
            break;
        case TakePhase::countingDown:
            cancelCountdown();
            break;
        case TakePhase::idle: {
            if (canRecord(m_links.permissions())) startRecording(capture::CaptureTarget::display());
            break;
        }
        default:
            break;
    }
}

void TakeLifecycle::startRecording(const capture::CaptureTarget& target) {
    if (m_links.phase() != TakePhase::idle) return;
    m_links.setErrorMessage(std::nullopt);
    const std::int64_t free = m_services.capture->freeBytes(m_sessionsFolder);
    if (free < kLeastFreeBytesToRecord) {
        m_links.setErrorMessage(
            QStringLiteral("Not enough free disk space to record — ") +
            QLocale().formattedDataSize(free, 1, QLocale::DataSizeSIFormat) +
            QStringLiteral(" left, and a recording needs about 1 GB per minute."));
        return;
    }
    const int seconds = static_cast<int>(std::clamp<std::int64_t>(appSettings().countdownSeconds, 0,
                                                                  std::numeric_limits<int>::max()));
    if (seconds < 1) {
        beginCapture(target);
        return;
    }
    m_links.setPhase(TakePhase::countingDown);
    const QRect screen = m_services.capture->screenFor(target).value_or(QRect());
    // Hidden first: hiding the application must not take the panel with it.
    m_services.panels->hideApplication();
    m_services.panels->setStopKeys(stopKeys(*m_services.hotkeys, appSettings()));
    m_services.panels->showCountdownPanel(
        StopPanelPlacement::countdownFrame(screen), seconds, seconds,
        [model = QPointer<TakeLifecycle>(this)] {
            // After the button's click has returned: cancelling closes the panel it sits in.
            if (model)
                QMetaObject::invokeMethod(
                    model, [m = model.data()] { m->cancelCountdown(); }, Qt::QueuedConnection);
        });
    // While the countdown shows rather than after it: measuring the encoders would hold back the
    // take's first picture by up to a second.
    m_masterAhead = m_services.capture->measureMasterAhead(target);
    countdownTick(target, seconds, seconds);
}

void TakeLifecycle::countdownTick(const capture::CaptureTarget& target, int remaining, int total) {
    m_countdownTimer = 0;
    if (remaining < 1) {
        m_services.panels->closeCountdownPanel();
        beginCapture(target);
        return;
    }
    setCountdownRemaining(remaining);
    m_services.panels->updateCountdownPanel(remaining, total);
    m_countdownTimer = m_services.clock.schedule(
        1, [this, target, remaining, total] { countdownTick(target, remaining - 1, total); });
}

void TakeLifecycle::cancelCountdown() {
    if (m_links.phase() != TakePhase::countingDown) return;
    m_services.clock.cancel(std::exchange(m_countdownTimer, 0));
    m_masterAhead = {};
    m_services.panels->closeCountdownPanel();
    m_links.setPhase(TakePhase::idle);
    m_services.panels->showApplication();
}

void TakeLifecycle::pickArea() {
    if (m_links.phase() != TakePhase::idle || m_pickTimer != 0) return;
    const QPointer<TakeLifecycle> model(this);
    m_pickTimer = hideAndPickArea(
        *m_services.panels, m_services.clock,
        [model] {
            if (!model) return false;
            model->m_pickTimer = 0;  // the picker opens: the next pick may begin
            return true;
        },
        [model](std::optional<QRectF> area) {
            if (!model) return;
            if (area) model->startRecording(areaTarget(*area));
            // Also when the start was refused (too little space, or the model got busy meanwhile):
            // the window says why. Only a take, ours or one begun meanwhile, keeps it hidden.
            if (!model->takeRuns()) model->m_services.panels->showApplication();
        });
}

void TakeLifecycle::beginCapture(const capture::CaptureTarget& target) {
    auto recording = std::make_shared<Recording>();
    recording->bundle = newBundle(m_sessionsFolder, m_services.clock.date());
    recording->narration = appSettings().recordNarration;
    recording->webcam = appSettings().recordWebcam;
    recording->systemAudio = appSettings().recordSystemAudio;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(std::llround(m_services.clock.date() * 1000)), Qt::UTC);

    // The first picture must hold none of the application's windows.
    m_services.panels->hideApplication();
    const bool otherStops =
        m_services.panels->trayAvailable() || m_services.hotkeys->recordingHotkeyRegistered();
    std::uint32_t panelID = 0;
    m_services.panels->setStopKeys(stopKeys(*m_services.hotkeys, appSettings()));
    if (const auto frame = StopPanelPlacement::stopPanelFrame(
            target, m_services.capture->screenFor(target).value_or(QRect()),
            m_services.capture->screens(), otherStops))
        panelID =
            m_services.panels->showStopPanel(*frame, now, [model = QPointer<TakeLifecycle>(this)] {
                if (model)
                    QMetaObject::invokeMethod(
                        model, [m = model.data()] { m->stopRecording(nullptr); },
                        Qt::QueuedConnection);
            });

    TakeSettings settings;
    settings.target = target;
    // Linux asks no one for these devices: a missing one is left out of the take and named
    // missing when it stops.
    settings.recordNarration = appSettings().recordNarration && m_links.permissions().microphone;
    settings.recordWebcam = appSettings().recordWebcam && m_links.permissions().camera;
    settings.recordSystemAudio = appSettings().recordSystemAudio;
    if (!appSettings().microphoneID.empty()) settings.microphoneID = appSettings().microphoneID;
    if (!appSettings().cameraID.empty()) settings.cameraID = appSettings().cameraID;
    if (panelID != 0) settings.excludeWindowIDs = {panelID};
    settings.excludeWindowsOf = platform::windowIdRangeOf(qtXConnection());
    settings.stopKey = hotkeyCombo(appSettings().shortcuts, ShortcutAction::toggleRecording);
    settings.masterMeasuredAhead = std::exchange(m_masterAhead, {});
    settings.onStreamStopped = [results = m_results, take = std::weak_ptr(recording),
                                this](std::exception_ptr error) {
        // Only the take whose stream ended: never a later one.
        results.post([this, take, error] {
            if (const auto alive = take.lock(); alive && alive == m_recording) stopRecording(error);
        });
    };
    // The application is hidden during the take: the panels say it now, the recording later.
    settings.onTrackChanged = [results = m_results, take = std::weak_ptr(recording),
                               this](const TrackChange& change) {
        results.post([this, take, change] {
            if (const auto alive = take.lock(); alive && alive == m_recording)
                m_services.panels->showTrackWarning(TrackWarnings::title(change),
                                                    TrackWarnings::sentence(change));
        });
    };

    m_recording = recording;
    m_links.setPhase(TakePhase::recording);
    setRecordingStarted(now);
    if (appSettings().muteNotifications)
        m_services.focusShortcuts->run(appSettings().focusOnShortcut);
    m_diskGuard = m_services.clock.schedule(kDiskGuardPeriod, [this] { checkFreeSpace(); });
    std::exception_ptr error;
    try {
        recording->take = m_services.capture->makeTake(recording->bundle, std::move(settings));
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        takeStarted(recording, error);
    else
        runTakeTask(recording, true);
}

void TakeLifecycle::runTakeTask(const std::shared_ptr<Recording>& recording, bool start) {
    auto done = std::make_shared<std::promise<void>>();
    (start ? recording->started : recording->stopped) = done->get_future().share();
    auto task = [recording, start, done, results = m_results, this] {
        std::exception_ptr error;
        try {
            if (start)
                recording->take->start();
            else
                recording->take->stop();
        } catch (...) {
            error = std::current_exception();
            if (!start) recording->remains = salvage(recording->bundle);
        }
        if (error)
            done->set_exception(error);
        else
            done->set_value();
        // `this` is only reached through the queued call, which never runs once the model is gone.
        results.post([this, recording, start, error] {
            if (start)
                takeStarted(recording, error);
            else
                takeStopped(recording, error, false);
        });
    };
    // A thread of its own at once: a take must not wait behind analyses for a free thread.
    if (QThreadPool* pool = workPool()) {
        pool->reserveThread();
        pool->startOnReservedThread(std::move(task));
    } else {
        task();
    }
}

void TakeLifecycle::takeStarted(const std::shared_ptr<Recording>& recording,
                                std::exception_ptr error) {
    if (recording != m_recording || !recording->starting) return;
    recording->starting = false;
    if (!error) {
        // A stop asked for while the take was starting has waited for it.
        if (recording->stopAsked) runTakeTask(recording, false);
        return;
    }
    if (!m_isStopping) {
        m_services.panels->closeStopPanel();
        m_services.clock.cancel(std::exchange(m_diskGuard, 0));
        if (appSettings().muteNotifications)
            m_services.focusShortcuts->run(appSettings().focusOffShortcut);
    }
    m_recording.reset();
    m_links.setPhase(TakePhase::idle);
    setRecordingStarted(std::nullopt);
    m_links.setErrorMessage(QStringLiteral("Could not start recording: ") + describe(error));
    // Its name was free when the take was named: the folder is this take's alone.
    removeFolder(recording->bundle);
    m_isStopping = false;
    m_services.panels->showApplication();
}

void TakeLifecycle::stopRecording(std::exception_ptr systemReason) {
    if (!m_recording || m_isStopping) return;
    m_isStopping = true;
    m_services.panels->closeStopPanel();
    m_services.clock.cancel(std::exchange(m_diskGuard, 0));
    if (appSettings().muteNotifications)
        m_services.focusShortcuts->run(appSettings().focusOffShortcut);
    m_recording->stopAsked = true;
    m_recording->stopReason = std::move(systemReason);
    if (!m_recording->starting) runTakeTask(m_recording, false);
}

void TakeLifecycle::takeStopped(const std::shared_ptr<Recording>& recording,
                                std::exception_ptr error, bool quitting) {
    if (recording != m_recording) return;
    m_recording.reset();
    m_links.setPhase(TakePhase::idle);
    setRecordingStarted(std::nullopt);
    m_isStopping = false;
    const fs::path& bundle = recording->bundle;
    if (error) {
        QString message = QStringLiteral("Recording failed: ") + describe(error);
        if (recording->remains == Remains::recovered) {
            message += QStringLiteral(". What was recorded until then was recovered.");
            if (!quitting) emit recordingSaved(bundle);
        } else if (recording->remains == Remains::kept) {
            message += QStringLiteral(
                ". What was recorded was kept, and Mirvo will try to recover it the next time it "
                "starts.");
        }
        m_links.setErrorMessage(message);
        if (!quitting) m_services.panels->showApplication();
        return;
    }
    if (quitting) return;
    QStringList warnings;
    if (recording->stopReason)
        warnings << QStringLiteral("Recording was stopped early: ") +
                        describe(recording->stopReason) + QStringLiteral(".");
    warnings << TrackWarnings::of(bundle);
    emit recordingSaved(bundle);
    QStringList missing;
    if (recording->narration && !fileExists(bundle / "narration.wav"))
        missing << QStringLiteral("microphone");
    if (recording->webcam && !fileExists(bundle / "webcam.mov"))
        missing << QStringLiteral("camera");
    if (recording->systemAudio && !fileExists(bundle / "system.wav"))
        missing << QStringLiteral("system audio");
    if (!missing.isEmpty())
        warnings << QStringLiteral("The ") + missing.join(QStringLiteral(" and ")) +
                        QStringLiteral(
                            " didn't record — check that the device is connected and "
                            "PulseAudio or PipeWire sees it, then try again.");
    const std::int64_t dropped = recording->take->droppedFrameCount();
    const std::int64_t total = recording->take->frameCount() + dropped;
    const capture::FrameGaps gaps = recording->take->frameGaps();
    if (total > 0 && static_cast<double>(dropped) / static_cast<double>(total) > kDroppedFrameShare)
        warnings << QString::number(dropped) + QStringLiteral(" of ") + QString::number(total) +
                        QStringLiteral(" frames were dropped — the computer was under load, so ") +
                        (gaps.longestGap > 0
                             ? QStringLiteral("where the screen changed the video kept ") +
                                   QString::number(std::lround(gaps.keptRate)) +
                                   QStringLiteral(" frames a second, with gaps of up to ") +
                                   QString::number(gaps.longestGap, 'f', 2) + QStringLiteral(" s.")
                             : QStringLiteral("the video may stutter."));
    if (!warnings.isEmpty()) m_links.setErrorMessage(warnings.join(QLatin1Char(' ')));
    m_services.panels->showApplication();
}

void TakeLifecycle::checkFreeSpace() {
    m_diskGuard = 0;
    if (!m_recording || m_isStopping) return;
    if (m_services.capture->freeBytes(m_sessionsFolder) < kDiskGuardStopBytes) {
        stopRecording(std::make_exception_ptr(Error(26, "the disk is almost full")));
        return;
    }
    m_diskGuard = m_services.clock.schedule(kDiskGuardPeriod, [this] { checkFreeSpace(); });
}

void TakeLifecycle::finishRecordingForQuit() {
    m_services.clock.cancel(std::exchange(m_pickTimer, 0));
    cancelCountdown();
    const std::shared_ptr<Recording> recording = m_recording;
    if (!recording) return;
    stopRecording(nullptr);
    // The queued results of the pool tasks may never run now: their outcome is taken here.
    if (recording->starting) {
        std::exception_ptr error;
        try {
            recording->started.get();
        } catch (...) {
            error = std::current_exception();
        }
        takeStarted(recording, error);
        if (m_recording != recording) return;
    }
    std::exception_ptr error;
    try {
        recording->stopped.get();
    } catch (...) {
        error = std::current_exception();
    }
    takeStopped(recording, error, true);
}

void TakeLifecycle::reportRecoveredTakes(const std::vector<fs::path>& bundles) {
    if (bundles.empty()) return;
    QString message;
    if (bundles.size() == 1) {
        const std::optional<SessionItem> item = m_links.listedItem(bundles.front());
        const QString name =
            item ? item->name : QString::fromStdString(bundles.front().filename().string());
        message = QStringLiteral("Mirvo recovered a recording that was cut off: ") + name +
                  QStringLiteral(". Its last second may be missing.");
    } else {
        message = QStringLiteral(
                      "Mirvo recovered %1 recordings that were cut off; the last "
                      "second of each may be missing.")
                      .arg(bundles.size());
    }
    // The hot-key warning may already stand there; neither hides the other.
    if (const std::optional<QString>& standing = m_links.errorMessage())
        message += QLatin1Char(' ') + *standing;
    m_links.setErrorMessage(message);
}

}  // namespace mirvo::app
