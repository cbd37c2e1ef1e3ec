// Playback, jumps, steps and seeks of the live preview, and the data the edit timeline draws.
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>
#include <algorithm>
#include <cmath>

#include "app/model/system/WorkPool.h"
#include "app/preview/LivePreviewEngine.h"
#include "app/preview/TimelineData.h"
#include "platform/media/FrameGrabber.h"
#include "render/AudioMixer.h"

namespace mirvo::app {

namespace {

// A playhead inside [0, duration]; a time that is not a number goes to the start.
double clampPlayhead(double t, double duration) {
    if (std::isnan(t)) return 0;
    return std::min(duration, std::max(t, 0.0));
}

}  // namespace

void LivePreviewEngine::play() {
    if (m_state.kind != State::Kind::ready || !m_plan) return;
    if (m_duration > 0 && m_tOut >= m_duration - timeline::kRestartMargin) setTOutValue(0);
    if (!m_isPlaying) {
        m_isPlaying = true;
        emit isPlayingChanged();
    }
    if (m_playTimer) m_clock.cancel(*m_playTimer);
    m_playStarted = m_clock.now();
    m_ticksScheduled = 0;
    schedulePlayTick();
}

void LivePreviewEngine::pause() {
    if (m_playTimer) m_clock.cancel(*m_playTimer);
    m_playTimer.reset();
    if (!m_isPlaying) return;
    m_isPlaying = false;
    emit isPlayingChanged();
}

// The clock's timers fire once: each tick is scheduled at its own place on a grid from the start
// of playback, so a late tick does not push every later one back.
void LivePreviewEngine::schedulePlayTick() {
    ++m_ticksScheduled;
    const double due = m_playStarted + m_ticksScheduled * timeline::kTick;
    m_playTimer = m_clock.schedule(due - m_clock.now(), [self = QPointer(this)] {
        if (!self) return;
        self->m_playTimer.reset();
        self->tick();
        if (self && self->m_isPlaying && !self->m_playTimer) self->schedulePlayTick();
    });
}

void LivePreviewEngine::tick() {
    if (!m_isPlaying) return;
    const double t = m_tOut + timeline::kTick;
    if (m_duration <= t) {
        setTOutValue(m_duration);
        pause();
    } else {
        setTOutValue(t);
    }
    requestFrame();
}

void LivePreviewEngine::skip(double seconds) {
    setTOutValue(clampPlayhead(m_tOut + seconds, m_duration));
    requestFrame();
}

void LivePreviewEngine::step(int frames) {
    if (m_state.kind != State::Kind::ready || !(m_duration > 0)) return;
    pause();
    const auto target =
        timeline::stepTarget(m_tOut, m_duration, timeline::stepFrameRate(m_plan.get()), frames);
    setTOutValue(target.tOut);
    requestFrame();

    const QString hint = timeline::scrubHint(target.tOut, target.frame);
    if (m_scrubHint != hint) {
        m_scrubHint = hint;
        emit scrubHintChanged();
    }
    if (m_scrubHintTimer) m_clock.cancel(*m_scrubHintTimer);
    m_scrubHintTimer = m_clock.schedule(timeline::kScrubHintLife, [self = QPointer(this)] {
        if (!self) return;
        self->m_scrubHintTimer.reset();
        if (!self->m_scrubHint) return;
        self->m_scrubHint.reset();
        emit self->scrubHintChanged();
    });
}

void LivePreviewEngine::seekTimeline(double x) {
    if (!m_remap) return;
    const double source = m_timelineRemap ? m_timelineRemap->sourceTime(x) : x;
    setTOutValue(clampPlayhead(m_remap->outputTime(source), m_duration));
    requestFrame();
}

void LivePreviewEngine::setTOut(double t) {
    setTOutValue(clampPlayhead(t, m_duration));
    requestFrame();
}

double LivePreviewEngine::playheadTimeline() const {
    if (!m_remap) return m_tOut;
    const double source = m_remap->sourceTime(m_tOut);
    return m_timelineRemap ? m_timelineRemap->outputTime(source) : source;
}

// Runs after every applied plan: the zoom bars and cuts at once, the waveform and the filmstrip
// from the pool, each dropped when a newer plan or another recording came meanwhile.
void LivePreviewEngine::rebuildTimeline() {
    if (!m_timelinePlan || !m_timelineRemap) return;
    auto bars =
        timeline::zoomBars(*m_timelinePlan, *m_timelineRemap, m_timelineDuration, m_lastOverrides);
    if (bars != m_zoomBars) {
        m_zoomBars = std::move(bars);
        emit zoomBarsChanged();
    }
    auto cuts = timeline::cuts(m_timelinePlan->timeRemap);
    if (cuts != m_cuts) {
        m_cuts = std::move(cuts);
        emit cutsChanged();
    }

    const int generation = m_generation;
    const int waveformGeneration = ++m_waveformGeneration;
    // A newer plan supersedes the waveform still being made: it stops where it is.
    if (m_waveformCancel) m_waveformCancel->store(true);
    m_waveformCancel.reset();
    if (m_bundle) {
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        m_waveformCancel = cancel;
        workPool()->start([plan = m_timelinePlan, duration = m_timelineDuration, bundle = *m_bundle,
                           results = m_results, generation, waveformGeneration, cancel, this] {
            auto levels = AudioMixer::waveform(*plan, duration, bundle, timeline::kWaveformBins,
                                               cancel.get());
            // Runs on the GUI thread while the engine lives, or not at all.
            results.post([this, generation, waveformGeneration, levels = std::move(levels)] {
                if (m_generation != generation || m_waveformGeneration != waveformGeneration)
                    return;
                m_waveform = levels;
                emit waveformChanged();
            });
        });
    }
    refreshThumbnails();
}

void LivePreviewEngine::refreshThumbnails() {
    if (!(m_timelineDuration > 0)) {
        if (m_thumbnailCancel) m_thumbnailCancel->store(true);
        ++m_thumbnailGeneration;
        m_thumbnailTimes.clear();
        if (!m_thumbnails.empty()) {
            m_thumbnails.clear();
            emit thumbnailsChanged();
        }
        return;
    }
    auto times =
        timeline::thumbnailTimes(m_timelineDuration, m_timelineRemap ? &*m_timelineRemap : nullptr);
    if (!timeline::thumbnailsNeedReload(m_thumbnailTimes, times, !m_thumbnails.empty())) return;
    m_thumbnailTimes = times;
    if (m_thumbnailCancel) m_thumbnailCancel->store(true);
    const int thumbnailGeneration = ++m_thumbnailGeneration;
    if (!m_bundle) return;

    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_thumbnailCancel = cancel;
    const int generation = m_generation;
    workPool()->start([movie = *m_bundle / "screen.mov", times = std::move(times), cancel,
                       results = m_results, generation, thumbnailGeneration, this] {
        std::vector<QImage> images;
        try {
            platform::FrameGrabber grabber(
                movie, {timeline::kThumbnailTolerance, QSize(0, timeline::kThumbnailHeight)});
            for (double t : times) {
                if (cancel->load()) return;
                if (auto image = grabber.frameAt(t)) images.push_back(std::move(*image));
            }
        } catch (const std::exception&) {
            // A missing or unreadable movie leaves the filmstrip empty.
        }
        if (cancel->load()) return;
        results.post([this, generation, thumbnailGeneration, images = std::move(images)] {
            if (m_generation != generation || m_thumbnailGeneration != thumbnailGeneration) return;
            m_thumbnails = images;
            emit thumbnailsChanged();
        });
    });
}

}  // namespace mirvo::app
