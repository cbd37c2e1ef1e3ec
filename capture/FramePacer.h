#pragma once
// Chooses which grabbed pictures the master keeps when its encoder cannot take every one. Left to
// a full queue, a slow encoder keeps whichever pictures happen to find room: runs of pictures a
// tick apart, then gaps of a second. The pacer instead keeps one picture every `spacing` ticks of
// the grab's grid, the spacing raised from how fast the encoder drained its queue when a backlog
// forms, and lowered again once the queue has drained: at once to what the encoder was measured
// to keep up with, else a tick at a time once the queue has stayed empty for a while. A spacing
// of 1 keeps every picture, as without a pacer.
//
// It also keeps what the user is told of the pictures that were not kept: the longest time a
// changing screen went without a kept picture, and how many pictures a second were kept where
// some were dropped.
//
// Not thread-safe: its owner calls it under one lock.
#include <array>
#include <cstddef>
#include <optional>

namespace mirvo::capture {

struct FrameGaps {
    // The longest time from a kept picture to the next one with pictures dropped between
    // (seconds); 0 when none was dropped.
    double longestGap = 0;
    // Kept pictures a second over those stretches; 0 when none was dropped.
    double keptRate = 0;
    bool operator==(const FrameGaps&) const = default;
};

class FramePacer {
  public:
    // A backlog of this many pictures waiting for the encoder raises the spacing when the
    // encoder was measured too slow for it; one of kStall raises it whatever was measured.
    static constexpr std::size_t kBacklog = 2;
    static constexpr std::size_t kStall = 5;
    // The spacing never exceeds this many ticks.
    static constexpr int kMaxSpacing = 12;

    // `tick`: seconds between the grab's pictures; 0 or less: every picture is kept.
    explicit FramePacer(double tick);

    // Whether the picture grabbed at `hostTime` is kept, with `waiting` pictures queued ahead of
    // it. Pictures come in time order.
    bool keep(double hostTime, std::size_t waiting);
    // The encoder took `interval` seconds for a picture that was already waiting when it became
    // free: what one picture costs it while it cannot keep up.
    void drained(double interval);
    // What happened to a picture: queued for the encoder, or dropped (by keep() or a full queue).
    void kept(double hostTime);
    void dropped(double hostTime);

    int spacing() const { return m_spacing; }
    FrameGaps gaps() const;

  private:
    void respace(int spacing, double hostTime);
    // What a picture costs the encoder while it cannot keep up: the median of the latest
    // measurements, so that a picture it took long over once (its first ones, a write that waited
    // for the disk) does not count as its speed.
    std::optional<double> drain() const;

    double m_tick;
    int m_spacing = 1;
    std::optional<double> m_lastKept;
    std::array<double, 5> m_drains{};  // the latest seconds a picture while saturated, a ring
    std::size_t m_drainCount = 0;      // measured so far
    std::size_t m_waitingAtRaise = 0;
    double m_lastChange = 0;
    std::optional<double> m_calmSince;  // since when no backlog was seen
    double m_probeAfter;                // seconds without a backlog before a tick less is tried
    bool m_lowered = false;             // the latest change was such a try
    // The gaps so far, and the drops since the latest kept picture.
    int m_droppedSinceKept = 0;
    double m_lastDropped = 0;
    double m_longestGap = 0;
    double m_lossyTime = 0;
    long long m_lossyPictures = 0;
};

}  // namespace mirvo::capture
