#include "app/ui/timeline/TimelineTrim.h"

#include <algorithm>
#include <cmath>

#include "app/ui/timeline/TimelineGeometry.h"

namespace mirvo::app::trim {

namespace {

double effectiveEnd(const Inputs& in) {
    return in.trimEnd > kUntrimmed ? in.trimEnd : in.duration;
}

double timeAt(double x, const Inputs& in) {
    return timeline::t(x, in.width, in.timelineDuration);
}

}  // namespace

double startTimeline(const Inputs& in) {
    return timeline::toTimeline(in.trimStart, in.remap);
}

double endTimeline(const Inputs& in) {
    return std::min(timeline::toTimeline(effectiveEnd(in), in.remap),
                    std::max(in.timelineDuration, timeline::kLeastDuration));
}

bool isTrimmed(const Inputs& in) {
    return in.trimStart > kUntrimmed ||
           (in.trimEnd > kUntrimmed && in.trimEnd < in.duration - kUntrimmed);
}

double startX(const Inputs& in) {
    return timeline::x(startTimeline(in), in.timelineDuration, in.width);
}

double endX(const Inputs& in) {
    return timeline::x(endTimeline(in), in.timelineDuration, in.width);
}

Drag classify(double x, const Inputs& in) {
    const double start = startX(in);
    const double end = endX(in);
    if (std::abs(x - start) < kEdgeZone) return {Edge::start};
    if (std::abs(x - end) < kEdgeZone) return {Edge::end};
    if (start < x && x < end) return {Edge::move, timeAt(x, in) - startTimeline(in)};
    return {std::abs(x - start) > std::abs(x - end) ? Edge::end : Edge::start};
}

Writes drag(const Drag& gesture, double x, double travel, const Inputs& in) {
    const double time = timeAt(x, in);
    // A recording shorter than the least kept length would push an end outside the recording.
    const auto inside = [&](double source) {
        return std::clamp(source, 0.0, std::max(in.duration, 0.0));
    };
    switch (gesture.edge) {
        case Edge::start: {
            const double source = std::max(timeline::toSource(time, in.remap), 0.0);
            return {inside(std::min(source, effectiveEnd(in) - kLeastKept)), std::nullopt};
        }
        case Edge::end: {
            const double source = std::min(timeline::toSource(time, in.remap), in.duration);
            return {std::nullopt, inside(std::max(source, in.trimStart + kLeastKept))};
        }
        case Edge::move: {
            if (std::abs(travel) <= kMoveThreshold) return {};
            const double length = endTimeline(in) - startTimeline(in);
            const double extent = std::max(in.timelineDuration, timeline::kLeastDuration);
            const double start = std::min(std::max(time - gesture.offset, 0.0), extent - length);
            return {timeline::toSource(start, in.remap),
                    timeline::toSource(start + length, in.remap)};
        }
    }
    return {};
}

}  // namespace mirvo::app::trim
