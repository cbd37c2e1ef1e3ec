// Applying the user's zoom corrections to the detected moments: moves and level/hold changes,
// deletions and added zooms. Disabled zooms stay; the camera skips them.
#include <algorithm>
#include <cmath>

#include "EditPlanner.h"

namespace mirvo::EditPlanner {

namespace {

constexpr double kAddedLength = 0.12;

// Where the pointer is at t: the first move at or after t, else the last move (all before t).
Vec2 cursorPos(const std::vector<const InputEvent*>& moves, double t) {
    for (const InputEvent* m : moves)
        if (m->t >= t) return m->pos;
    return moves.empty() ? Vec2{0, 0} : moves.back()->pos;
}

}  // namespace

std::vector<Moment> applyZoomEdits(std::vector<Moment> moments, const Overrides& overrides,
                                   const std::vector<InputEvent>& events) {
    if (!moments.empty()) {
        for (const Overrides::ZoomEdit& edit : overrides.zoomEdits) {
            Moment* nearest = &moments.front();
            for (Moment& m : moments)
                if (std::abs(m.start - edit.sourceTime) < std::abs(nearest->start - edit.sourceTime))
                    nearest = &m;
            if (!(std::abs(nearest->start - edit.sourceTime) <= kEditReach)) continue;
            nearest->editKey = nearest->start;
            if (edit.newSourceTime) {
                const double shift = *edit.newSourceTime - nearest->start;
                nearest->start = *edit.newSourceTime;
                nearest->end += shift;
            }
            nearest->forcedZoom = edit.level;
            nearest->hold = edit.hold;
        }
    }

    std::erase_if(moments, [&](const Moment& m) {
        return m.kind != Moment::Kind::scroll &&
               overrides.zoomDeleted(m.editKey.value_or(m.start), kEditReach);
    });

    std::vector<const InputEvent*> moves;
    for (const InputEvent& e : events)
        if (e.kind == EventKind::move) moves.push_back(&e);
    for (const Overrides::AddedZoom& added : overrides.addedZooms) {
        Moment m{Moment::Kind::added, added.sourceTime, added.sourceTime + kAddedLength,
                 cursorPos(moves, added.sourceTime)};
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
