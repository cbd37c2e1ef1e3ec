// Which stretches of the recording the edit keeps and how fast each plays: trim to the action,
// cut idle gaps, speed up typing and scrolling, honour speech, the user's removals and the beat.
#include <algorithm>
#include <cmath>

#include "EditPlanner.h"

namespace mirvo::EditPlanner {

namespace {

constexpr double kLeadIn = 0.9;
constexpr double kTail = 1.3;
constexpr double kSpeechTail = 0.4;
constexpr double kTypingInset = 0.15;
constexpr double kTypingOutset = 0.1;
constexpr double kMinSpeedPiece = 0.2;
constexpr double kMinCut = 0.6;
constexpr double kSameBoundary = 1e-6;
constexpr double kMinSegment = 0.05;
constexpr double kRunJoin = 1e-9;

struct Piece {
    double start, end, speed;
};

// Removes each range in turn from every piece left so far; a piece that overlaps a range is
// replaced by what lies before and after it.
template <class Ranges>
std::vector<Piece> removeRanges(std::vector<Piece> pieces, const Ranges& ranges) {
    for (const auto& r : ranges) {
        std::vector<Piece> next;
        next.reserve(pieces.size() + 1);
        for (const Piece& p : pieces) {
            if (p.start < r.end && r.start < p.end) {
                if (p.start < r.start) next.push_back({p.start, r.start, p.speed});
                if (r.end < p.end) next.push_back({r.end, p.end, p.speed});
            } else {
                next.push_back(p);
            }
        }
        pieces = std::move(next);
    }
    return pieces;
}

}  // namespace

std::vector<Range> speechRanges(const std::vector<TranscriptSegment>& transcript, double pad) {
    std::vector<Range> ranges;
    ranges.reserve(transcript.size());
    for (const TranscriptSegment& s : transcript) ranges.push_back({s.start - pad, s.end + pad});
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const Range& a, const Range& b) { return a.start < b.start; });
    std::vector<Range> merged;
    for (const Range& r : ranges) {
        if (!merged.empty() && r.start <= merged.back().end)
            merged.back().end = std::max(merged.back().end, r.end);
        else
            merged.push_back(r);
    }
    return merged;
}

std::vector<SpeedSegment> buildTimeRemap(const std::vector<Moment>& moments, double duration,
                                         const PlanConfig& config,
                                         const std::vector<Range>& protectedRanges) {
    if (moments.empty()) return {{0, duration, 1.0}};

    double k0 = std::max(moments.front().start - kLeadIn, 0.0);
    double latestEnd = moments.front().end;
    for (const Moment& m : moments) latestEnd = std::max(latestEnd, m.end);
    double k1 = std::min(latestEnd + kTail, duration);
    if (!protectedRanges.empty()) {
        k0 = std::max(std::min(k0, protectedRanges.front().start), 0.0);
        k1 = std::min(std::max(k1, protectedRanges.back().end + kSpeechTail), duration);
    }

    // Speed-ups, with speech left at real time.
    std::vector<Piece> speedPieces;
    for (const Moment& m : moments) {
        Piece piece;
        if (m.kind == Moment::Kind::typing)
            piece = {m.start + kTypingInset, m.end - kTypingOutset, config.typingSpeed};
        else if (m.kind == Moment::Kind::scroll)
            piece = {m.start, m.end, config.scrollSpeed};
        else
            continue;
        for (const Piece& part : removeRanges({piece}, protectedRanges))
            if (part.end - part.start > kMinSpeedPiece) speedPieces.push_back(part);
    }
    std::stable_sort(speedPieces.begin(), speedPieces.end(),
                     [](const Piece& a, const Piece& b) { return a.start < b.start; });

    // Idle cuts between moments, keeping handles around the action and never cutting speech.
    std::vector<Piece> cuts;
    double cursor = moments.front().start;
    const double longestPause = config.idleThreshold + config.preHandle + config.postHandle;
    for (const Moment& m : moments) {
        if (longestPause < m.start - cursor) {
            const Piece candidate{cursor + config.postHandle, m.start - config.preHandle, 0};
            for (const Piece& part : removeRanges({candidate}, protectedRanges))
                if (part.end - part.start >= kMinCut) cuts.push_back(part);
        }
        cursor = std::max(cursor, m.end);
    }

    std::vector<double> boundaries{k0, k1};
    for (const Piece& c : cuts) boundaries.insert(boundaries.end(), {c.start, c.end});
    for (const Piece& p : speedPieces) boundaries.insert(boundaries.end(), {p.start, p.end});
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
    std::erase_if(boundaries, [&](double b) { return !(k0 <= b && b <= k1); });

    std::vector<SpeedSegment> segments;
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
        const double a = boundaries[i];
        const double b = boundaries[i + 1];
        if (!(b - a > kSameBoundary)) continue;
        const double mid = (a + b) / 2;
        const bool inCut = std::any_of(cuts.begin(), cuts.end(), [&](const Piece& c) {
            return c.start <= mid && mid < c.end;
        });
        if (inCut) continue;
        double speed = 1.0;
        for (const Piece& p : speedPieces) {
            if (p.start > mid) break;  // sorted by start: no later piece can contain mid
            if (mid < p.end) {
                speed = p.speed;
                break;
            }
        }
        if (!segments.empty() && std::abs(segments.back().sourceEnd - a) <= kSameBoundary &&
            segments.back().speed == speed)
            segments.back().sourceEnd = b;
        else
            segments.push_back({a, b, speed});
    }
    return segments;
}

std::vector<SpeedSegment> subtract(const std::vector<SpeedSegment>& segments,
                                   const std::vector<Overrides::SourceRange>& removed) {
    if (removed.empty()) return segments;
    std::vector<Overrides::SourceRange> valid;
    std::copy_if(removed.begin(), removed.end(), std::back_inserter(valid),
                 [](const Overrides::SourceRange& r) { return r.start < r.end; });
    std::vector<Piece> pieces;
    for (const SpeedSegment& s : segments) pieces.push_back({s.sourceStart, s.sourceEnd, s.speed});
    std::vector<SpeedSegment> out;
    for (const Piece& p : removeRanges(std::move(pieces), valid))
        if (p.end - p.start > kMinSegment) out.push_back({p.start, p.end, p.speed});
    return out;
}

std::vector<SpeedSegment> snapToBeats(std::vector<SpeedSegment> segments, double period,
                                      double tolerance) {
    if (!(period > 0.2) || segments.empty()) return segments;
    double o = 0;
    std::size_t runStart = 0;
    while (runStart < segments.size()) {
        std::size_t runEnd = runStart + 1;
        while (runEnd < segments.size() &&
               std::abs(segments[runEnd].sourceStart - segments[runEnd - 1].sourceEnd) < kRunJoin)
            ++runEnd;
        const std::vector<SpeedSegment> run(segments.begin() + static_cast<std::ptrdiff_t>(runStart),
                                            segments.begin() + static_cast<std::ptrdiff_t>(runEnd));
        const double d = RemapCurve(run, kPlanRampDuration).outputDuration();
        const double e = o + d;
        const double target = period * std::round(e / period);
        const double delta = target - o;
        double factor = 1;
        if (std::abs(target - e) <= tolerance && d / 2 < delta)
            factor = std::clamp(d / delta, 0.9, 1.12);
        for (std::size_t i = runStart; i < runEnd; ++i) segments[i].speed *= factor;
        o += d / factor;
        runStart = runEnd;
    }
    return segments;
}

}  // namespace mirvo::EditPlanner
