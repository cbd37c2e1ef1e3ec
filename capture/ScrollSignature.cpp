#include "capture/ScrollSignature.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/GreySqueeze.h"

namespace mirvo::capture {

namespace {

// A shift whose mean difference per sample is below this ends the search: the content matches
// there but for noise.
constexpr float kGoodEnough = 0.75f;
// A best match whose mean difference is this or more is no match.
constexpr float kNoMatch = 6.0f;
// Shifts this close to the best one are compared again for the smallest difference.
constexpr int kRefine = 4;
// Rows of the band that must still overlap at the largest shift tried.
constexpr int kMinOverlap = 24;
// Signatures shorter than this never match.
constexpr int kMinRows = 41;
// Signatures shorter than this compare every row: leaving out a header's and a footer's share
// would leave a small area less room than one wheel click scrolls (often 50 to 60 rows), and an
// area this small is seldom picked across a page's fixed header.
constexpr int kMarginsFrom = 160;

// Sum of |a − b| over one row. Eight lanes, so that the compiler keeps the sums in vector
// registers without reordering a single float sum.
inline float rowDifference(const ScrollSignature::Row& a, const ScrollSignature::Row& b) {
    constexpr int kLanes = 8;
    static_assert(ScrollSignature::columns % kLanes == 0);
    float lanes[kLanes] = {};
    for (int c = 0; c < ScrollSignature::columns; c += kLanes)
        for (int l = 0; l < kLanes; ++l) lanes[l] += std::fabs(a[c + l] - b[c + l]);
    float sum = 0;
    for (const float lane : lanes) sum += lane;
    return sum;
}

}  // namespace

ScrollSignature::ScrollSignature(const QImage& picture) {
    if (picture.isNull()) return;
    rows.resize(static_cast<std::size_t>(picture.height()));
    platform::greySqueeze(picture, columns, rows.front().data());
}

std::optional<int> ScrollSignature::shift(const ScrollSignature& from) const {
    const ScrollSignature& older = from;
    const int n = std::min(height(), older.height());
    if (n < kMinRows) return std::nullopt;
    const bool margins = n >= kMarginsFrom;
    const int top = margins ? static_cast<int>(n * 0.15) : 0;
    const int bottom = margins ? static_cast<int>(n * 0.1) : 0;
    const int end = n - bottom;
    const int maxShift = n - top - bottom - kMinOverlap;
    if (maxShift < 1) return std::nullopt;

    // The mean difference per sample at shift s over every row of the band that still overlaps,
    // or +inf once the running sum shows it cannot come under `beat`.
    const auto score = [&](int s, float beat) {
        const int count = std::max(end - s - top, 1);
        const float limit = beat * float(columns) * float(count);
        float sum = 0;
        for (int r = top; r < end - s; ++r) {
            sum += rowDifference(older.rows[std::size_t(r + s)], rows[std::size_t(r)]);
            if (sum >= limit) return std::numeric_limits<float>::infinity();
        }
        return sum / (float(columns) * float(count));
    };

    int best = 0;
    float bestScore = std::numeric_limits<float>::infinity();
    for (int s = 0; s <= maxShift; ++s) {
        const float value = score(s, bestScore);
        if (value < bestScore) {
            bestScore = value;
            best = s;
        }
        if (value < kGoodEnough) break;
    }
    if (!(bestScore < kNoMatch)) return std::nullopt;

    int refined = best;
    float refinedScore = std::numeric_limits<float>::infinity();
    for (int s = std::max(best - kRefine, 0); s <= std::min(best + kRefine, maxShift); ++s) {
        const float value = score(s, refinedScore);
        if (value < refinedScore) {
            refinedScore = value;
            refined = s;
        }
    }
    return refined;
}

}  // namespace mirvo::capture
