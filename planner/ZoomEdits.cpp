// Applying the user's zoom corrections to the detected moments: moves and level/hold changes,
// deletions and added zooms. Disabled zooms stay; the camera skips them.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "EditPlanner.h"
#include "core/OverrideIndex.h"

namespace mirvo::EditPlanner {

namespace {

constexpr double kAddedLength = 0.12;

// Where the pointer is at a time: the first move in the recording's order at or after it, else the
// last move. Each move carries the latest time of the moves up to it, which only grows, so the
// first move at or after a time is found by halving even where the recording's times step back.
class PointerAt {
  public:
    explicit PointerAt(const std::vector<InputEvent>& events) {
        double latest = -std::numeric_limits<double>::infinity();
        for (const InputEvent& e : events) {
            if (e.kind != EventKind::move) continue;
            m_last = e.pos;
            // A move at NaN is at or after no time: it can only be the last move.
            if (std::isnan(e.t)) continue;
            latest = std::max(latest, e.t);
            m_moves.push_back({latest, e.pos});
        }
    }
    Vec2 operator()(double t) const {
        const auto found = std::partition_point(m_moves.begin(), m_moves.end(),
                                                [t](const Move& m) { return !(m.latest >= t); });
        return found != m_moves.end() ? found->pos : m_last;
    }

  private:
    struct Move {
        double latest;
        Vec2 pos;
    };
    std::vector<Move> m_moves;
    Vec2 m_last{0, 0};
};

// Each edit goes to the moment nearest its time as the earlier edits left the moments, the
// earliest in the list of equally near ones. The starts are kept in order beside the list, so an
// edit costs a look-up instead of a pass over every moment.
void applyEdits(std::vector<Moment>& moments, const std::vector<Overrides::ZoomEdit>& edits) {
    if (moments.empty()) return;
    std::set<TimeInList> starts;
    for (std::size_t i = 0; i < moments.size(); ++i)
        if (!std::isnan(moments[i].start)) starts.emplace(moments[i].start, i);
    for (const Overrides::ZoomEdit& edit : edits) {
        // Every moment was measured against the first one's distance, NaN when the first starts
        // at NaN: none beats it and it lies within no reach.
        if (std::isnan(moments.front().start)) return;
        const auto found = nearestInList(starts, edit.sourceTime);
        if (found == starts.end()) continue;
        Moment& nearest = moments[found->second];
        if (!(std::abs(nearest.start - edit.sourceTime) <= kEditReach)) continue;
        nearest.editKey = nearest.start;
        if (edit.newSourceTime) {
            const std::size_t place = found->second;
            starts.erase(found);
            const double shift = *edit.newSourceTime - nearest.start;
            nearest.start = *edit.newSourceTime;
            nearest.end += shift;
            if (!std::isnan(nearest.start)) starts.emplace(nearest.start, place);
        }
        nearest.forcedZoom = edit.level;
        nearest.hold = edit.hold;
    }
}

}  // namespace

std::vector<Moment> applyZoomEdits(std::vector<Moment> moments, const Overrides& overrides,
                                   const std::vector<InputEvent>& events) {
    applyEdits(moments, overrides.zoomEdits);

    const OverrideIndex index(overrides);
    std::erase_if(moments, [&](const Moment& m) {
        return m.kind != Moment::Kind::scroll &&
               index.zoomDeleted(m.editKey.value_or(m.start), kEditReach);
    });

    const PointerAt pointer(events);
    for (const Overrides::AddedZoom& added : overrides.addedZooms) {
        Moment m{Moment::Kind::added, added.sourceTime, added.sourceTime + kAddedLength,
                 pointer(added.sourceTime)};
        m.editKey = added.id;
        m.forcedZoom = added.level;
        m.hold = added.hold;
        moments.push_back(std::move(m));
    }

    std::stable_sort(moments.begin(), moments.end(),
                     [](const Moment& a, const Moment& b) { return a.start < b.start; });
    return moments;
}

}  // namespace mirvo::EditPlanner
