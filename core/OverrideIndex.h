#pragma once
// The user's corrections sorted by time once, for the many look-ups of one plan or one zoom lane:
// the answers of Overrides::edit, zoomDisabled and zoomDeleted (the same edit, ties and NaNs
// included) in logarithmic time instead of a pass over every correction. A query time that is not
// a finite number finds nothing. Immutable once built; any thread.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "Overrides.h"

namespace mirvo {

// A time and the place of its item in a list.
using TimeInList = std::pair<double, std::size_t>;

// In `ordered` (pairs of a time and a list place, ascending, no NaN time: a std::set or a sorted
// vector), the pair whose time is nearest `t`, of equally near ones the earliest in the list: what
// a pass over the list keeping the first strictly nearer item picks. End when empty or when `t` is
// not finite.
template <class Ordered>
typename Ordered::const_iterator nearestInList(const Ordered& ordered, double t) {
    const auto lowerBound = [&ordered](const TimeInList& key) {
        if constexpr (requires { ordered.lower_bound(key); })
            return ordered.lower_bound(key);
        else
            return std::lower_bound(ordered.begin(), ordered.end(), key);
    };
    constexpr std::size_t kLast = std::numeric_limits<std::size_t>::max();
    const auto end = ordered.end();
    auto best = end;
    if (!std::isfinite(t)) return best;
    const auto right = lowerBound({t, 0});
    double nearest = std::numeric_limits<double>::infinity();
    if (right != end) nearest = std::abs(right->first - t);
    if (right != ordered.begin())
        nearest = std::min(nearest, std::abs(std::prev(right)->first - t));
    const auto consider = [&best, end](auto it) {
        if (best == end || it->second < best->second) best = it;
    };
    // Rounding can make neighbouring times equally near: every run of one time at the nearest
    // distance counts, each by its first pair, the earliest in the list of that run.
    for (auto run = right; run != end && std::abs(run->first - t) == nearest;
         run = lowerBound({run->first, kLast}))
        consider(run);
    for (auto before = right; before != ordered.begin();) {
        const auto run = lowerBound({std::prev(before)->first, 0});
        if (!(std::abs(run->first - t) == nearest)) break;
        consider(run);
        before = run;
    }
    return best;
}

class OverrideIndex {
  public:
    explicit OverrideIndex(const Overrides& overrides);

    std::optional<Overrides::ZoomEdit> edit(double near, double tolerance) const;
    bool zoomDisabled(double near, double tolerance) const;
    bool zoomDeleted(double near, double tolerance) const;

  private:
    std::vector<Overrides::ZoomEdit> m_edits;  // in the list's order
    std::vector<TimeInList> m_editTimes;       // ascending
    bool m_firstEditNaN = false;               // the linear pass then never leaves the first edit
    std::vector<double> m_disabled;            // ascending, without NaN
    std::vector<double> m_deleted;
};

}  // namespace mirvo
