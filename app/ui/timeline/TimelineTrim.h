#pragma once
// The trim of the video lane as pure functions: where the kept window's edges sit on the
// timeline, how a press is classified (which edge, or the whole window), and what a drag writes.
// Any thread; no state.
#include <optional>

namespace mirvo {
class RemapCurve;
}

namespace mirvo::app::trim {

inline constexpr double kEdgeZone = 22;      // a press this close to an edge takes it
inline constexpr double kMoveThreshold = 4;  // a window move starts after more travel than this
inline constexpr double kLeastKept = 0.5;    // source seconds between start and end
inline constexpr double kUntrimmed = 0.05;   // seconds: closer to an end counts as no trim

// What the lane reads, as one value.
struct Inputs {
    double trimStart = 0;  // source seconds
    double trimEnd = 0;    // source seconds; 0.05 or less: the end is not trimmed
    double duration = 0;   // the recording's source length
    double timelineDuration = 0;
    const RemapCurve* remap = nullptr;  // source to timeline time; none: the same
    double width = 0;                   // the lane's width
};

// The trim start and end on the timeline (the end at most max(D, 0.001)).
double startTimeline(const Inputs& in);
double endTimeline(const Inputs& in);
// Whether either end is trimmed.
bool isTrimmed(const Inputs& in);
// The edges' x in the lane.
double startX(const Inputs& in);
double endX(const Inputs& in);

enum class Edge { start, end, move };
struct Drag {
    Edge edge = Edge::start;
    double offset = 0;  // move: the press's timeline time minus the window's start
    bool operator==(const Drag&) const = default;
};

// The gesture a press at `x` starts: near an edge (start first, so a window too narrow for two
// zones drags its start), inside the window a move, outside the nearer edge (the start on a tie).
Drag classify(double x, const Inputs& in);

struct Writes {
    std::optional<double> trimStart;  // written first
    std::optional<double> trimEnd;
    bool operator==(const Writes&) const = default;
};
// What the drag writes with the pointer at `x`, `travel` from the press horizontally. Both ends
// stay within [0, duration], also for a recording shorter than the least kept length.
Writes drag(const Drag& gesture, double x, double travel, const Inputs& in);

}  // namespace mirvo::app::trim
