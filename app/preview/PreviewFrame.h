#pragma once
// What the live preview draws at one playhead, derived from the preview plan alone: the pure part
// of a frame's composition, and the camera, which must show at any playhead exactly what playing
// from the start would show. Plain values and pure functions, usable on any thread.
#include <optional>
#include <vector>

#include "core/EditPlan.h"
#include "core/RemapCurve.h"
#include "render/CameraRig.h"
#include "render/FrameCompositor.h"

namespace mirvo::app {

// Everything a preview frame shows besides the recorded picture and the camera.
struct PreviewFrameValues {
    double sourceTime = 0;               // what the proxy shows
    FrameCompositor::Overlays overlays;  // without the webcam picture
    std::optional<double> webcamTime;    // seconds into the webcam movie, when the plan has one
};

// The values at output time `t`: the pointer at full opacity with its click pulse (clicks within
// 0.15 s either side), ripples of the clicks of the last 0.45 s, the last chip and caption in list
// order covering t, the last chapter title of the last 2.8 s, the webcam time s − offset (at
// least 0). The preview never fades the pointer and never blurs.
PreviewFrameValues previewFrameValues(const EditPlan& plan, const RemapCurve& remap, double t);

// The camera of one plan, as re-simulated from the start at 60 steps a second for every frame:
// one step at 0, then one at each u = 1/60, 2/60, … (summed step by step) up to the playhead. A
// playhead is reached from the nearest point already simulated at or before it (a checkpoint every
// second, or the previous frame's), which gives the same bits as starting again from 0 and keeps a
// late playhead cheap. One thread at a time.
class PreviewCamera {
  public:
    static constexpr double kStep = 1.0 / 60;

    PreviewCamera(std::vector<CameraKeyframe> keyframes, double sourceWidth, double sourceHeight);

    CameraRig::State at(double t);

    // The plain re-simulation from 0, for comparison.
    static CameraRig::State simulate(const std::vector<CameraKeyframe>& keyframes,
                                     double sourceWidth, double sourceHeight, double t);

  private:
    // A point of the simulation: the springs after the step at `lastU`, the next step at `nextU`.
    struct Position {
        long long index = 0;  // steps after the one at 0
        double lastU = 0;
        double nextU = kStep;
        CameraRig::Spring cx, cy, zm;
        CameraRig::State state;
    };
    static constexpr long long kCheckpointEvery = 60;

    CameraRig m_rig;
    std::vector<Position> m_checkpoints;  // at steps 0, 60, 120, …, each at or before the next
    Position m_last;                      // where the previous frame stopped
};

}  // namespace mirvo::app
