#include "OverrideIndex.h"

namespace mirvo {

namespace {

// A NaN time is never within any tolerance: it is left out, which keeps the order strict.
std::vector<double> sortedTimes(const std::vector<double>& times) {
    std::vector<double> sorted;
    sorted.reserve(times.size());
    for (double t : times)
        if (!std::isnan(t)) sorted.push_back(t);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Whether a time lies within `d` of `t`: the nearest one below and the nearest one above are the
// nearest of all, whatever the rounding of the distances.
bool anyWithin(const std::vector<double>& sorted, double t, double d) {
    if (!std::isfinite(t)) return false;
    const auto above = std::lower_bound(sorted.begin(), sorted.end(), t);
    if (above != sorted.end() && std::abs(*above - t) <= d) return true;
    return above != sorted.begin() && std::abs(*std::prev(above) - t) <= d;
}

}  // namespace

OverrideIndex::OverrideIndex(const Overrides& overrides)
    : m_edits(overrides.zoomEdits),
      m_disabled(sortedTimes(overrides.disabledZoomSourceTimes)),
      m_deleted(sortedTimes(overrides.deletedZoomSourceTimes)) {
    m_firstEditNaN = !m_edits.empty() && std::isnan(m_edits.front().sourceTime);
    m_editTimes.reserve(m_edits.size());
    for (std::size_t i = 0; i < m_edits.size(); ++i)
        if (!std::isnan(m_edits[i].sourceTime)) m_editTimes.emplace_back(m_edits[i].sourceTime, i);
    std::sort(m_editTimes.begin(), m_editTimes.end());
}

std::optional<Overrides::ZoomEdit> OverrideIndex::edit(double t, double d) const {
    if (m_firstEditNaN) return std::nullopt;
    const auto found = nearestInList(m_editTimes, t);
    if (found == m_editTimes.end() || !(std::abs(found->first - t) <= d)) return std::nullopt;
    return m_edits[found->second];
}

bool OverrideIndex::zoomDisabled(double t, double d) const {
    return anyWithin(m_disabled, t, d);
}

bool OverrideIndex::zoomDeleted(double t, double d) const {
    return anyWithin(m_deleted, t, d);
}

}  // namespace mirvo
