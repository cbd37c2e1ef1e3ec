#pragma once
// The live preview of the selected recording: it makes sure the recording has its small proxy
// movie, re-plans the edit 80 ms after the last change with the planner the export uses, composes
// the frame at the playhead on its own worker thread with the export's compositor, plays, steps
// and seeks, and derives what the edit timeline draws (zoom bars, cuts, waveform, filmstrip).
//
// GUI thread only. Every timer runs on the injected clock. Work off the GUI thread (the proxy
// build, the planning and the plan's compositor with its background, the waveform, the
// thumbnails, the composition) takes copies of its inputs and reports back by queued call tagged
// with the load it belongs to, so nothing of an earlier recording ever lands on the one loaded
// since.
#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/model/AppServices.h"
#include "app/model/edit/PreviewInputs.h"
#include "app/model/system/Clock.h"
#include "app/model/system/QueuedResults.h"
#include "core/EditPlan.h"
#include "core/Overrides.h"
#include "core/RemapCurve.h"
#include "core/SessionMeta.h"

namespace mirvo::platform {
class FrameGrabber;
}

namespace mirvo {
class FrameCompositor;
}

namespace mirvo::app {

class BundleCache;
class PreviewBackgrounds;
class PreviewWorker;

class LivePreviewEngine final : public QObject, public PreviewFeed {
    Q_OBJECT

  public:
    // What the preview can show.
    struct State {
        enum class Kind { empty, preparingProxy, failed, ready };
        Kind kind = Kind::empty;
        double progress = 0;  // preparingProxy: the proxy build's progress, 0 to 1
        QString message;      // failed: what went wrong, for the user
        bool operator==(const State&) const = default;
        static State empty() { return {}; }
        static State preparing(double p) { return {Kind::preparingProxy, p, {}}; }
        static State failedWith(QString text) { return {Kind::failed, 0, std::move(text)}; }
        static State ready() { return {Kind::ready, 0, {}}; }
    };

    // One bar of the edit timeline's zoom lane; its identity is `sourceTime`.
    struct ZoomBar {
        double sourceTime = 0;  // the zoom's moment as the planner keyed it
        double effTime = 0;     // the moment the zoom starts from, in source seconds
        double tOut = 0;        // edit-timeline seconds
        double tOutEnd = 0;     // edit-timeline seconds, at least tOut + 0.2
        double zoom = 1;
        bool enabled = true;
        bool added = false;
        bool edited = false;
        bool operator==(const ZoomBar&) const = default;
    };

    // `bundles`: the parsed-bundle cache shared with the model's analyses; null makes one of the
    // engine's own.
    explicit LivePreviewEngine(Clock& clock, std::shared_ptr<BundleCache> bundles = nullptr,
                               QObject* parent = nullptr);
    ~LivePreviewEngine() override;
    LivePreviewEngine(const LivePreviewEngine&) = delete;
    LivePreviewEngine& operator=(const LivePreviewEngine&) = delete;
    // The picture of the "desktop" background, asked from the planning thread; none unless set.
    void setDesktopPicture(AppSettings::DesktopPicture desktopPicture) {
        m_desktopPicture = std::move(desktopPicture);
    }

    // --- Loading ---
    // Switches to the recording at `bundle` (none empties the preview): pauses, drops the previous
    // recording's plan, frames and filmstrip, and prepares the proxy.
    void load(const std::optional<std::filesystem::path>& bundle) override;

    // --- Planning ---
    // Re-plans the loaded recording from `inputs` 80 ms after the last update; nothing while no
    // recording is loaded.
    void update(const PreviewInputs& inputs) override;

    // --- Frames ---
    // Composes the frame at the playhead, at most one at a time and one more remembered.
    void requestFrame();

    // --- Transport ---
    void play();
    void pause();
    void togglePlayback() { isPlaying() ? pause() : play(); }
    void skip(double seconds);
    void step(int frames);
    // Moves the playhead to an edit-timeline time.
    void seekTimeline(double x);
    // Sets the playhead in output seconds, clamped to [0, duration] (not a number: 0), and asks
    // for its frame; playback goes on. The pane's position slider.
    void setTOut(double t);

    // --- Published values ---
    const State& state() const { return m_state; }
    double tOut() const { return m_tOut; }
    double duration() const { return m_duration; }
    bool isPlaying() const { return m_isPlaying; }
    const std::optional<QString>& scrubHint() const { return m_scrubHint; }
    const std::vector<ZoomBar>& zoomBars() const { return m_zoomBars; }
    const std::vector<double>& cuts() const { return m_cuts; }
    const std::vector<float>& waveform() const { return m_waveform; }
    double timelineDuration() const { return m_timelineDuration; }
    const std::vector<QImage>& thumbnails() const { return m_thumbnails; }
    // The playhead in edit-timeline seconds.
    double playheadTimeline() const;
    // The edit timeline's own time map (trims not applied), none without a plan.
    const std::optional<RemapCurve>& timelineRemap() const { return m_timelineRemap; }
    // The last frame composed for the loaded recording; null after a load.
    const QImage& frame() const { return m_frame; }

    // For tests and benchmarks: what the engine holds.
    const EditPlan* plan() const { return m_plan.get(); }
    const EditPlan* timelinePlan() const { return m_timelinePlan.get(); }
    double proxyToMaster() const { return m_proxyToMaster; }
    bool hasWebcam() const { return m_webcamGenerator != nullptr; }
    int compositions() const { return m_compositions; }  // compositions started so far
    int plansStarted() const { return m_plansStarted; }  // plannings started after the wait
    int plansApplied() const { return m_plansApplied; }

  signals:
    void stateChanged();
    void tOutChanged();
    void durationChanged();
    void isPlayingChanged();
    void scrubHintChanged();
    void zoomBarsChanged();
    void cutsChanged();
    void waveformChanged();
    void timelineDurationChanged();
    void thumbnailsChanged();
    // A new frame to show, or a null image when the view should turn black (a load).
    void frameChanged(const QImage& frame);

  private:
    // Tests reach the engine's fields through a probe of their own.
    friend struct LivePreviewEngineProbe;

    // The plan as exported (trims applied) and the one the edit timeline shows (trims kept), with
    // the compositor of the first, made where it was planned.
    struct ComposePlan;
    struct PlanPair {
        std::shared_ptr<const EditPlan> preview;
        std::shared_ptr<const EditPlan> timeline;  // the same object when nothing is trimmed
        RemapCurve remap;
        RemapCurve timelineRemap;
        std::shared_ptr<FrameCompositor> compositor;
        std::shared_ptr<ComposePlan> compose;  // none: made when a frame is first asked for
    };
    // The pair of `preview` and `timeline` (none: the preview's own), with their time curves,
    // which cost milliseconds for an hour-long plan and so are made where the plans are.
    static PlanPair pairOf(EditPlan preview, std::optional<EditPlan> timeline);
    struct ComposeInputs;
    struct OpenedRecording;

    // Loading.
    void setState(State state);
    void proxyReady(int generation, const std::filesystem::path& proxy);
    void proxyFailed(int generation, const QString& message);
    void proxyProgress(int generation, double progress);
    void recordingOpened(int generation, OpenedRecording opened);
    // Planning.
    void startPlanning(int planGeneration, PreviewInputs inputs);
    // A plan the export would refuse: the preview fails with the export's words until a plan
    // that passes is applied.
    void refusePlan(const QString& message);
    void applyPlans(PlanPair plans, const Overrides& overrides);
    // Frames.
    void handOff(int generation, std::optional<QImage> frame);
    // Transport and timeline data.
    void tick();
    void schedulePlayTick();
    void rebuildTimeline();
    void refreshThumbnails();

    void setTOutValue(double t);

    Clock& m_clock;
    std::shared_ptr<BundleCache> m_bundles;
    AppSettings::DesktopPicture m_desktopPicture;
    std::shared_ptr<PreviewBackgrounds> m_backgrounds;  // the plans' canvas backgrounds
    std::unique_ptr<PreviewWorker> m_worker;            // the "mirvo.preview" thread
    QueuedResults m_results{this};                      // back from the pool and the worker

    // Published.
    State m_state;
    double m_tOut = 0;
    double m_duration = 0;
    bool m_isPlaying = false;
    std::optional<QString> m_scrubHint;
    std::vector<ZoomBar> m_zoomBars;
    std::vector<double> m_cuts;
    std::vector<float> m_waveform;
    double m_timelineDuration = 0;
    std::vector<QImage> m_thumbnails;
    QImage m_frame;

    // The loaded recording. Each load takes a new generation; a result carrying an older one is
    // dropped.
    int m_generation = 0;
    std::optional<std::filesystem::path> m_bundle;
    std::optional<SessionMeta> m_meta;
    std::shared_ptr<platform::FrameGrabber> m_generator;
    std::shared_ptr<platform::FrameGrabber> m_webcamGenerator;
    double m_proxyToMaster = 1.0;

    // The plans.
    // Shared, not copied: the waveform and the compositions read them on other threads, and an
    // hour-long plan takes milliseconds to copy.
    std::shared_ptr<const EditPlan> m_plan;
    std::optional<QString> m_planError;  // the newest plan was refused, with these words
    std::optional<RemapCurve> m_remap;
    std::shared_ptr<const EditPlan> m_timelinePlan;
    std::optional<RemapCurve> m_timelineRemap;
    Overrides m_lastOverrides;
    std::shared_ptr<FrameCompositor> m_compositor;  // the applied plan's
    int m_planGeneration = 0;  // each update takes a new one; only the newest plan applies
    std::optional<Clock::TimerId> m_planTimer;
    int m_plansStarted = 0;
    int m_plansApplied = 0;

    // Frames.
    bool m_composeBusy = false;
    bool m_pendingCompose = false;
    int m_compositions = 0;
    std::shared_ptr<ComposePlan> m_composePlan;  // the applied plan as compositions share it

    // Transport and timeline data.
    std::optional<Clock::TimerId> m_playTimer;
    double m_playStarted = 0;  // clock time of the first tick's schedule
    int m_ticksScheduled = 0;
    std::optional<Clock::TimerId> m_scrubHintTimer;
    int m_waveformGeneration = 0;
    int m_thumbnailGeneration = 0;
    std::vector<double> m_thumbnailTimes;
    std::shared_ptr<std::atomic<bool>> m_thumbnailCancel;  // set to stop the running filmstrip task
    std::shared_ptr<std::atomic<bool>> m_waveformCancel;   // set to stop the running waveform task
    std::stop_source m_stop;  // asked when the engine goes: its proxy builds stop waiting
};

}  // namespace mirvo::app
