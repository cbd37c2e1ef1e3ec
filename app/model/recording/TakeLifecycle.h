#pragma once
// The recording part of the model: the record hot key's rule, the start checks and the countdown,
// a take with its stop panel and disk guard, and the stop with its warnings, the clean-up of a
// take that failed to start, or the rescue of what a take that failed to finish recorded; and the
// start-up warning about takes a crash cut off. The application's phase stays with the facade,
// which exports share: the part reads and sets it, the settings, the grants and the error message
// through Links, and asks the library to list a new take with recordingSaved. GUI thread only.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/model/AppServices.h"
#include "app/model/library/SessionItem.h"
#include "app/model/settings/AppSettings.h"
#include "app/model/system/Clock.h"
#include "app/model/system/Permissions.h"
#include "app/model/system/QueuedResults.h"
#include "capture/CaptureSession.h"

namespace mirvo::app {

// The application's phase as a take sees it: exports are busy.
enum class TakePhase { idle, countingDown, recording, busy };

class TakeLifecycle final : public QObject {
    Q_OBJECT

  public:
    static constexpr std::int64_t kLeastFreeBytesToRecord = 2'000'000'000;
    static constexpr std::int64_t kDiskGuardStopBytes = 500'000'000;
    static constexpr double kDiskGuardPeriod = 5;       // seconds
    static constexpr double kDroppedFrameShare = 0.02;  // above: the take may stutter

    // What a take reads and changes in the rest of the model.
    struct Links {
        std::function<TakePhase()> phase;
        // Only ever idle, countingDown or recording.
        std::function<void(TakePhase)> setPhase;
        std::function<const AppSettings&()> settings;
        std::function<const Permissions&()> permissions;
        std::function<const std::optional<QString>&()> errorMessage;
        std::function<void(std::optional<QString>)> setErrorMessage;
        // The library's item of `bundle`; none when it is not listed.
        std::function<std::optional<SessionItem>(const std::filesystem::path&)> listedItem;
    };

    // The services are read when a take needs them, so the owner may fill in stand-ins after
    // constructing the part; they must outlive it. New takes go into `sessionsFolder`.
    TakeLifecycle(AppServices& services, std::filesystem::path sessionsFolder, Links links,
                  QObject* parent = nullptr);
    // Closes the way back of the take's pool tasks; finishRecordingForQuit must have run.
    ~TakeLifecycle() override;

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
    // Quitting: cancels a countdown, or stops the take and waits until it is finished.
    void finishRecordingForQuit();

    int countdownRemaining() const { return m_countdownRemaining; }
    // When the take began (UTC); none outside a take.
    const std::optional<QDateTime>& recordingStarted() const { return m_recordingStarted; }
    bool isStopping() const { return m_isStopping; }
    // A take counts down or records: what the application shows now would be in its picture.
    bool takeRuns() const;

    // Says in errorMessage, ahead of a message already there, that start-up completed these
    // bundles and that their ends may be missing; nothing for none.
    void reportRecoveredTakes(const std::vector<std::filesystem::path>& bundles);

  signals:
    void countdownRemainingChanged();
    void recordingStartedChanged();
    // A take's bundle was written, or completed after its stop failed: the library rescans and
    // selects it when it is listed. Sent before the take's warnings are said, which a new
    // selection would clear.
    void recordingSaved(const std::filesystem::path& bundle);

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
    const AppSettings& appSettings() const { return m_links.settings(); }

    AppServices& m_services;
    std::filesystem::path m_sessionsFolder;
    Links m_links;
    std::shared_ptr<Recording> m_recording;
    int m_countdownRemaining = 0;
    // The master's measurement begun with the countdown, for the take it leads to.
    capture::MasterMeasuredAhead m_masterAhead;
    std::optional<QDateTime> m_recordingStarted;
    bool m_isStopping = false;
    Clock::TimerId m_countdownTimer = 0, m_diskGuard = 0, m_pickTimer = 0;
    // The way back of the take's pool tasks.
    QueuedResults m_results{this};
};

}  // namespace mirvo::app
