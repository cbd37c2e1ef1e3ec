#pragma once
// Readable GoogleTest failures for whole-moment comparisons, shared by the planner tests.
#include <ostream>

#include "planner/EditPlanner.h"

namespace mirvo {

inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.w << " x " << r.h << ")";
}

namespace EditPlanner {

inline void PrintTo(const Moment& m, std::ostream* os) {
    static const char* const kKinds[] = {"click", "typing", "scroll", "added"};
    *os << kKinds[static_cast<int>(m.kind)] << " [" << m.start << ", " << m.end << "] at ("
        << m.pos.x << ", " << m.pos.y << ")";
    if (m.focus) {
        *os << " focus ";
        mirvo::PrintTo(*m.focus, os);
    }
    if (m.title) *os << " title \"" << *m.title << "\"";
    if (m.editKey) *os << " editKey " << *m.editKey;
    if (m.forcedZoom) *os << " zoom " << *m.forcedZoom;
    if (m.hold) *os << " hold " << *m.hold;
}

}  // namespace EditPlanner
}  // namespace mirvo
