// Playback, jumps, steps and seeks of the live preview, and the data the edit timeline draws.
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "app/preview/LivePreviewEngine.h"
#include "app/preview/TimelineData.h"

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
    const auto target = timeline::stepTarget(
        m_tOut, m_duration, timeline::stepFrameRate(m_plan ? &*m_plan : nullptr), frames);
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

void LivePreviewEngine::rebuildTimeline() {}
void LivePreviewEngine::refreshThumbnails() {}

}  // namespace mirvo::app
