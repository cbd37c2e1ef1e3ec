#include "app/preview/LivePreviewEngine.h"

#include <pthread.h>

#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "app/model/edit/PlanInputs.h"
#include "app/model/library/BundleCache.h"
#include "app/model/system/UserWork.h"
#include "app/preview/PreviewBackgrounds.h"
#include "app/preview/PreviewFrame.h"
#include "app/preview/ProxyStore.h"
#include "core/PlanBounds.h"
#include "planner/EditPlanner.h"
#include "platform/media/FrameGrabber.h"
#include "render/FrameCompositor.h"

namespace mirvo::app {

namespace fs = std::filesystem;

namespace {

constexpr double kPlanWait = 0.080;
constexpr double kWebcamTolerance = 0.3;
constexpr int kWebcamSide = 640;

QString textOf(const std::exception& e) {
    // mirvo::Error without a description already reads "Mirvo error N".
    return QString::fromStdString(e.what());
}

}  // namespace

// The "mirvo.preview" thread with a one-slot mailbox: the engine submits a composition only when
// none is in flight, so the slot is always free when it does.
class PreviewWorker {
  public:
    PreviewWorker()
        : m_thread([this] {
              pthread_setname_np(pthread_self(), "mirvo.preview");
              run();
          }) {}
    ~PreviewWorker() {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    PreviewWorker(const PreviewWorker&) = delete;
    PreviewWorker& operator=(const PreviewWorker&) = delete;

    void submit(std::function<void()> job) {
        {
            const std::lock_guard lock(m_mutex);
            m_slot = std::move(job);
        }
        m_wake.notify_one();
    }

  private:
    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || m_slot; });
                if (m_stop) return;
                job = std::exchange(m_slot, nullptr);
            }
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::function<void()> m_slot;
    bool m_stop = false;
    std::thread m_thread;  // last: it starts once the rest is made
};

// What the recording's loading opens off the GUI thread.
struct LivePreviewEngine::OpenedRecording {
    SessionMeta meta;
    std::shared_ptr<platform::FrameGrabber> generator;
    std::shared_ptr<platform::FrameGrabber> webcamGenerator;
    double proxyToMaster = 1.0;
};

// The applied plan as the compositions share it, with its camera's checkpoints. The camera is used
// only on the worker, one composition at a time.
struct LivePreviewEngine::ComposePlan {
    std::shared_ptr<const EditPlan> plan;
    RemapCurve remap;
    PreviewCamera camera;
};

// What one composition takes along; it reads nothing of the engine.
struct LivePreviewEngine::ComposeInputs {
    int generation = 0;
    double t = 0;
    std::shared_ptr<ComposePlan> plan;
    std::shared_ptr<platform::FrameGrabber> generator;
    std::shared_ptr<platform::FrameGrabber> webcamGenerator;
    std::shared_ptr<FrameCompositor> compositor;
};

LivePreviewEngine::LivePreviewEngine(Clock& clock, std::shared_ptr<BundleCache> bundles,
                                     QObject* parent)
    : QObject(parent),
      m_clock(clock),
      m_bundles(bundles ? std::move(bundles) : std::make_shared<BundleCache>()),
      m_backgrounds(std::make_shared<PreviewBackgrounds>()),
      m_worker(std::make_unique<PreviewWorker>()) {}

LivePreviewEngine::~LivePreviewEngine() {
    // Results still on their way are dropped, and timers on the shared clock never reach us.
    m_results.close();
    // Work nobody will see stops, so that quitting need not wait for it.
    for (const auto& cancel : {m_waveformCancel, m_thumbnailCancel})
        if (cancel) cancel->store(true);
    m_stop.request_stop();
    for (const auto& timer : {m_planTimer, m_playTimer, m_scrubHintTimer})
        if (timer) m_clock.cancel(*timer);
    // Waits for a composition in flight, which holds its own inputs.
    m_worker.reset();
}

// ---- Loading ----------------------------------------------------------------------------------

void LivePreviewEngine::load(const std::optional<fs::path>& bundle) {
    pause();
    ++m_generation;
    // A pending or running planning belongs to the previous recording.
    if (m_planTimer) m_clock.cancel(*std::exchange(m_planTimer, std::nullopt));
    ++m_planGeneration;
    // The waveform of the recording left is of no use any more.
    if (m_waveformCancel) m_waveformCancel->store(true);
    m_bundle = bundle;
    m_generator.reset();
    m_webcamGenerator.reset();
    m_plan.reset();
    m_planError.reset();
    m_remap.reset();
    m_compositor.reset();
    m_composePlan.reset();
    m_meta.reset();
    m_timelinePlan.reset();
    m_timelineRemap.reset();
    // Measured anew for every recording: one whose proxy cannot be read draws at 1:1 rather than
    // at the previous recording's scale.
    m_proxyToMaster = 1.0;
    setTOutValue(0);
    if (m_duration != 0) {
        m_duration = 0;
        emit durationChanged();
    }
    if (m_timelineDuration != 0) {
        m_timelineDuration = 0;
        emit timelineDurationChanged();
    }
    m_thumbnailTimes.clear();
    if (!m_thumbnails.empty()) {
        m_thumbnails.clear();
        emit thumbnailsChanged();
    }
    m_frame = QImage();
    emit frameChanged(m_frame);
    setState(bundle ? State::preparing(0) : State::empty());
    if (!bundle) return;

    const int generation = m_generation;
    startUserWork([bundle = *bundle, generation, results = m_results, stop = m_stop.get_token(),
                   this] {
        // The build reports every frame; the bar moves visibly only by half a percent, so only
        // such steps cross to the GUI thread (an hour at 60 fps would otherwise queue 216,000).
        const auto progress = [generation, results, this, shown = -1.0](double p) mutable {
            if (p < 1 && p - shown < 0.005) return;
            shown = p;
            results.post([generation, p, this] { proxyProgress(generation, p); });
        };
        try {
            const fs::path proxy = ProxyStore::ensure(bundle, progress, stop);
            results.post([generation, proxy, this] { proxyReady(generation, proxy); });
        } catch (const std::exception& e) {
            results.post([generation, text = textOf(e), this] { proxyFailed(generation, text); });
        }
    });
}

void LivePreviewEngine::proxyProgress(int generation, double progress) {
    // A value that arrives once the load is over, or for a load replaced since, changes nothing.
    if (generation != m_generation || m_state.kind != State::Kind::preparingProxy) return;
    setState(State::preparing(progress));
}

void LivePreviewEngine::proxyFailed(int generation, const QString& message) {
    if (generation != m_generation) return;
    setState(State::failedWith(message));
}

void LivePreviewEngine::proxyReady(int generation, const fs::path& proxy) {
    if (generation != m_generation || !m_bundle) return;
    // Parsing the events of a long take and opening the readers would stall the window.
    startUserWork([bundle = *m_bundle, proxy, generation, bundles = m_bundles, results = m_results,
                   this] {
        OpenedRecording opened;
        try {
            opened.meta = bundles->load(bundle)->meta;
        } catch (const std::exception& e) {
            results.post([generation, text = textOf(e), this] { proxyFailed(generation, text); });
            return;
        }
        try {
            opened.generator = std::make_shared<platform::FrameGrabber>(proxy);
            const int width = opened.generator->size().width();
            if (width > 0)
                opened.proxyToMaster = static_cast<double>(opened.meta.pixelWidth) / width;
        } catch (const std::exception&) {
            // No frames can be composed; the preview stays ready and black.
        }
        const fs::path webcam = bundle / "webcam.mov";
        std::error_code ec;
        if (fs::exists(webcam, ec)) {
            try {
                platform::FrameGrabberOptions options;
                options.tolerance = kWebcamTolerance;
                options.maxSize = QSize(kWebcamSide, kWebcamSide);
                opened.webcamGenerator = std::make_shared<platform::FrameGrabber>(webcam, options);
            } catch (const std::exception&) {
                // Frames are composed without the bubble.
            }
        }
        results.post([generation, opened = std::move(opened), this]() mutable {
            recordingOpened(generation, std::move(opened));
        });
    });
}

void LivePreviewEngine::recordingOpened(int generation, OpenedRecording opened) {
    if (generation != m_generation) return;
    m_meta = std::move(opened.meta);
    m_generator = std::move(opened.generator);
    m_webcamGenerator = std::move(opened.webcamGenerator);
    m_proxyToMaster = opened.proxyToMaster;
    setState(m_planError ? State::failedWith(*m_planError) : State::ready());
    requestFrame();
}

// ---- Planning ---------------------------------------------------------------------------------

void LivePreviewEngine::update(const PreviewInputs& inputs) {
    if (!m_bundle) return;
    const int planGeneration = ++m_planGeneration;
    if (m_planTimer) m_clock.cancel(*m_planTimer);
    m_planTimer = m_clock.schedule(kPlanWait, [this, planGeneration, inputs] {
        m_planTimer.reset();
        startPlanning(planGeneration, inputs);
    });
}

void LivePreviewEngine::startPlanning(int planGeneration, PreviewInputs inputs) {
    if (!m_bundle) return;
    ++m_plansStarted;
    startUserWork([bundle = *m_bundle, generation = m_generation, planGeneration,
                   inputs = std::move(inputs), bundles = m_bundles, results = m_results,
                   desktopPicture = m_desktopPicture, backgrounds = m_backgrounds, this] {
        std::shared_ptr<const SessionBundle> loaded;
        try {
            loaded = bundles->load(bundle);
        } catch (const std::exception&) {
            // The previous plan, if any, stays.
            return;
        }
        EditPlanner::Inputs in;
        in.meta = loaded->meta;
        in.config = PlanInputs::planConfig(inputs.settings);
        in.music = inputs.music;
        in.overrides = inputs.overrides;
        in.output = PlanInputs::previewCanvas(inputs.settings);
        in.style = inputs.settings.styleSpec(desktopPicture);
        in.framingHints = inputs.framingHints;
        in.transcript = inputs.transcript;
        in.narration = inputs.narration;
        in.semantics = inputs.semantics;
        in.webcam = inputs.webcam;
        // The events are planned where the cache keeps them: copying an hour of them costs more
        // than planning it.
        EditPlan preview = EditPlanner::plan(in, loaded->events);
        // The export refuses a plan with numbers it cannot render (settings out of range can make
        // one): the preview refuses it too, with the same words, before the compositor or the
        // timeline sees a number of it.
        try {
            PlanBounds::check(preview);
        } catch (const std::exception& e) {
            results.post([generation, planGeneration, text = textOf(e), this] {
                if (planGeneration != m_planGeneration || generation != m_generation) return;
                refusePlan(text);
            });
            return;
        }
        std::optional<EditPlan> timeline;
        if (!inputs.overrides.removedRanges.empty()) {
            // The edit timeline shows the whole recording, trimmed parts included.
            in.overrides.removedRanges.clear();
            timeline = EditPlanner::plan(in, loaded->events);
        }
        PlanPair plans = pairOf(std::move(preview), std::move(timeline));
        // A new compositor for every plan, whether or not the canvas or style changed; its
        // background, a decoded picture maybe, is drawn again only when that changed.
        const OutputSpec& output = plans.preview->output;
        const QSize canvas(static_cast<int>(output.width), static_cast<int>(output.height));
        const QSize source(static_cast<int>(loaded->meta.pixelWidth),
                           static_cast<int>(loaded->meta.pixelHeight));
        plans.compositor = std::make_shared<FrameCompositor>(
            output, plans.preview->style, source,
            backgrounds->image(plans.preview->style.background, canvas));
        plans.compose = std::make_shared<ComposePlan>(
            ComposePlan{plans.preview, plans.remap,
                        PreviewCamera(plans.preview->camera, static_cast<double>(source.width()),
                                      static_cast<double>(source.height()))});
        results.post([generation, planGeneration, plans = std::move(plans),
                      overrides = std::move(inputs.overrides), this]() mutable {
            // A newer update or another recording supersedes this result.
            if (planGeneration != m_planGeneration || generation != m_generation) return;
            ++m_plansApplied;
            applyPlans(std::move(plans), overrides);
        });
    });
}

void LivePreviewEngine::refusePlan(const QString& message) {
    pause();
    m_planError = message;
    // Before the recording is open its own state shows; it turns to this one once open.
    if (m_meta) setState(State::failedWith(message));
}

LivePreviewEngine::PlanPair LivePreviewEngine::pairOf(EditPlan preview,
                                                      std::optional<EditPlan> timeline) {
    PlanPair plans;
    plans.remap = RemapCurve(preview.timeRemap, 0.35);
    plans.preview = std::make_shared<const EditPlan>(std::move(preview));
    if (timeline) {
        plans.timelineRemap = RemapCurve(timeline->timeRemap, 0.35);
        plans.timeline = std::make_shared<const EditPlan>(std::move(*timeline));
    } else {
        plans.timelineRemap = plans.remap;
        plans.timeline = plans.preview;
    }
    return plans;
}

void LivePreviewEngine::applyPlans(PlanPair plans, const Overrides& overrides) {
    if (std::exchange(m_planError, std::nullopt) && m_meta) setState(State::ready());
    m_plan = std::move(plans.preview);
    m_remap = std::move(plans.remap);
    m_composePlan = std::move(plans.compose);
    if (m_duration != m_remap->outputDuration()) {
        m_duration = m_remap->outputDuration();
        emit durationChanged();
    }
    m_lastOverrides = overrides;
    m_timelinePlan = std::move(plans.timeline);
    m_timelineRemap = std::move(plans.timelineRemap);
    if (m_timelineDuration != m_timelineRemap->outputDuration()) {
        m_timelineDuration = m_timelineRemap->outputDuration();
        emit timelineDurationChanged();
    }
    rebuildTimeline();
    // The playhead keeps its output time, inside the new plan.
    setTOutValue(std::min(m_tOut, std::max(m_duration - 0.01, 0.0)));
    m_compositor = std::move(plans.compositor);
    requestFrame();
}

// ---- Frames -----------------------------------------------------------------------------------

void LivePreviewEngine::requestFrame() {
    if (m_state.kind != State::Kind::ready) return;
    if (m_composeBusy) {
        m_pendingCompose = true;
        return;
    }
    if (!m_plan || !m_remap || !m_generator || !m_compositor || !m_meta) return;
    if (!m_composePlan)
        m_composePlan = std::make_shared<ComposePlan>(
            ComposePlan{m_plan, *m_remap,
                        PreviewCamera(m_plan->camera, static_cast<double>(m_meta->pixelWidth),
                                      static_cast<double>(m_meta->pixelHeight))});
    m_composeBusy = true;
    ++m_compositions;
    ComposeInputs in{m_generation,      m_tOut,      m_composePlan, m_generator,
                     m_webcamGenerator, m_compositor};
    m_worker->submit([in = std::move(in), results = m_results, this] {
        std::optional<QImage> image;
        try {
            const PreviewFrameValues values =
                previewFrameValues(*in.plan->plan, in.plan->remap, in.t);
            if (const std::optional<QImage> source = in.generator->frameAt(values.sourceTime)) {
                const CameraRig::State camera = in.plan->camera.at(in.t);
                FrameCompositor::Overlays overlays = values.overlays;
                if (values.webcamTime && in.webcamGenerator && in.plan->plan->webcam)
                    if (auto face = in.webcamGenerator->frameAt(*values.webcamTime))
                        overlays.webcam =
                            FrameCompositor::Webcam{std::move(*face), *in.plan->plan->webcam};
                image = in.compositor->compose(*source, camera, overlays);
            }
        } catch (const std::exception&) {
            // No frame this time; the next request tries again.
        }
        results.post([generation = in.generation, image = std::move(image), this]() mutable {
            handOff(generation, std::move(image));
        });
    });
}

void LivePreviewEngine::handOff(int generation, std::optional<QImage> frame) {
    // A frame of a recording loaded before is not shown on the one loaded since.
    if (frame && generation == m_generation) {
        m_frame = std::move(*frame);
        emit frameChanged(m_frame);
    }
    m_composeBusy = false;
    if (m_pendingCompose) {
        m_pendingCompose = false;
        requestFrame();
    }
}

void LivePreviewEngine::setState(State state) {
    if (m_state == state) return;
    m_state = std::move(state);
    emit stateChanged();
}

void LivePreviewEngine::setTOutValue(double t) {
    if (m_tOut == t) return;
    m_tOut = t;
    emit tOutChanged();
}

}  // namespace mirvo::app
