#include "FramePacer.h"

#include <algorithm>
#include <cmath>

namespace mirvo::capture {

namespace {

// The spacing leaves the encoder this much more time than it measured a picture to take, so that
// a small rise in its cost does not build a backlog at once.
constexpr double kHeadroom = 1.15;
// After this long at one spacing without a backlog, a tick less is tried; each try that brings a
// backlog back doubles the wait, up to the longest, and one that holds restores it.
constexpr double kProbeAfter = 2.0;
constexpr double kLongestProbeAfter = 32.0;

}  // namespace

FramePacer::FramePacer(double tick) : m_tick(tick), m_probeAfter(kProbeAfter) {}

bool FramePacer::keep(double hostTime, std::size_t waiting) {
    if (m_tick <= 0) return true;
    if (waiting >= kBacklog) {
        m_calmSince.reset();
        // Raised once as a backlog forms, and again only while it still grows: the queue needs a
        // moment to drain after a raise. A backlog on a busy machine can be a moment the encoder's
        // thread did not run: only an encoder measured too slow for the spacing, or one that
        // stalls, raises it.
        const std::optional<double> cost = drain();
        const bool slow = cost && *cost * kHeadroom > m_spacing * m_tick;
        if (waiting > m_waitingAtRaise && (slow || waiting >= kStall)) {
            // A stalled encoder gets room fast: the queue is nearly full.
            int wanted = waiting >= kStall ? 2 * m_spacing : m_spacing + 1;
            if (cost)
                wanted = std::max(wanted, static_cast<int>(std::ceil(*cost * kHeadroom / m_tick)));
            // At most twice the spacing at once: the first pictures of a take cost the encoder
            // more than the rest (its threads and buffers start up), and a raise too far is
            // only undone a tick every few seconds.
            wanted = std::min(wanted, 2 * m_spacing);
            m_waitingAtRaise = waiting;
            if (m_lowered) m_probeAfter = std::min(2 * m_probeAfter, kLongestProbeAfter);
            m_lowered = false;
            respace(std::min(wanted, kMaxSpacing), hostTime);
        }
    } else {
        if (!m_calmSince) m_calmSince = hostTime;
        if (waiting == 0) m_waitingAtRaise = 0;
        // A backlog drained by an encoder measured quick enough for a closer spacing came from a
        // stall, not from its speed: that spacing holds again at once.
        const std::optional<double> cost = drain();
        const int measured =
            cost ? std::max(1, static_cast<int>(std::ceil(*cost * kHeadroom / m_tick))) : m_spacing;
        if (waiting == 0 && measured < m_spacing) {
            m_lowered = false;
            respace(measured, hostTime);
        } else if (m_spacing > 1 && waiting == 0 &&
                   hostTime - std::max(*m_calmSince, m_lastChange) >= m_probeAfter) {
            // The previous try held: the encoder is quicker now, so the next one comes sooner.
            if (m_lowered) m_probeAfter = kProbeAfter;
            m_lowered = true;
            respace(m_spacing - 1, hostTime);
        }
    }
    if (m_spacing == 1 || !m_lastKept) return true;
    // Half a tick early still counts as on time: grabs jitter around their grid.
    return hostTime >= *m_lastKept + (m_spacing - 0.5) * m_tick;
}

void FramePacer::respace(int spacing, double hostTime) {
    if (spacing == m_spacing) return;
    m_spacing = spacing;
    m_lastChange = hostTime;
}

void FramePacer::drained(double interval) {
    m_drains[m_drainCount++ % m_drains.size()] = interval;
}

std::optional<double> FramePacer::drain() const {
    if (m_drainCount == 0) return std::nullopt;
    const std::size_t n = std::min(m_drainCount, m_drains.size());
    auto latest = m_drains;
    std::nth_element(latest.begin(), latest.begin() + n / 2, latest.begin() + n);
    return latest[n / 2];
}

void FramePacer::kept(double hostTime) {
    if (m_lastKept && m_droppedSinceKept > 0) {
        const double gap = hostTime - *m_lastKept;
        m_longestGap = std::max(m_longestGap, gap);
        m_lossyTime += gap;
        ++m_lossyPictures;
    }
    m_lastKept = hostTime;
    m_droppedSinceKept = 0;
}

void FramePacer::dropped(double hostTime) {
    ++m_droppedSinceKept;
    m_lastDropped = hostTime;
}

FrameGaps FramePacer::gaps() const {
    double longest = m_longestGap, lossyTime = m_lossyTime;
    // Pictures dropped after the last kept one: the movie showed that one until the last drop.
    if (m_lastKept && m_droppedSinceKept > 0) {
        const double trailing = m_lastDropped - *m_lastKept;
        longest = std::max(longest, trailing);
        lossyTime += trailing;
    }
    FrameGaps gaps;
    gaps.longestGap = longest;
    if (lossyTime > 0) gaps.keptRate = static_cast<double>(m_lossyPictures) / lossyTime;
    return gaps;
}

}  // namespace mirvo::capture
