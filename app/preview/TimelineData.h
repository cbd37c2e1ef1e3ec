#pragma once
// What the live preview's transport and edit timeline compute from a plan, as pure functions:
// the playhead stamps, frame steps, the zoom lane, the cut marks and the filmstrip's times.
// Any thread; no state.
#include <QString>
#include <optional>
#include <vector>

#include "app/preview/LivePreviewEngine.h"
#include "core/EditPlan.h"
#include "core/Overrides.h"
#include "core/RemapCurve.h"

namespace mirvo::app::timeline {

inline constexpr double kTick = 1.0 / 30;       // playback step, seconds
inline constexpr double kRestartMargin = 0.05;  // play() this close to the end starts over
inline constexpr double kScrubHintLife = 0.9;   // seconds a step's hint stays after the last step
inline constexpr int kThumbnailCount = 18;
inline constexpr int kThumbnailHeight = 120;
inline constexpr double kThumbnailTolerance = 0.2;
inline constexpr double kThumbnailRefresh =
    0.1;  // filmstrip times that moved less keep their frames
inline constexpr int kWaveformBins = 480;

// "m:ss.s" from whole minutes and the seconds within the minute (75.3 s reads 1:15.3); "0:00" for
// a time that is not finite.
QString stamp(double seconds);

// The hint shown after a frame step: the stamp and the frame number.
QString scrubHint(double tOut, long long frame);

// The frame rate steps move by: the plan's, at least 1; 30 without a plan.
double stepFrameRate(const EditPlan* plan);

struct StepTarget {
    double tOut = 0;
    long long frame = 0;
};
// `frames` whole frames from the frame holding `tOut`, kept between the first and the last frame
// of `duration`.
StepTarget stepTarget(double tOut, double duration, double frameRate, int frames);

// The zoom lane of the edit timeline from the timeline plan `plan`, its time map and length, and
// the user's overrides of the plan (disabled and edited zooms). Sorted by start.
std::vector<LivePreviewEngine::ZoomBar> zoomBars(const EditPlan& plan, const RemapCurve& remap,
                                                 double duration, const Overrides& overrides);

// Edit-timeline positions where the plan's kept ranges leave source time out (linear sums of the
// ranges' output lengths, without the eased ramps).
std::vector<double> cuts(const std::vector<SpeedSegment>& segments);

// Source times of the filmstrip frames: the middles of equal slices of the timeline.
std::vector<double> thumbnailTimes(double timelineDuration, const RemapCurve* timelineRemap);

// Whether the filmstrip must be decoded again for `next` when it shows `current` now.
bool thumbnailsNeedReload(const std::vector<double>& current, const std::vector<double>& next,
                          bool haveThumbnails);

}  // namespace mirvo::app::timeline
