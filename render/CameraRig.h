#pragma once
// The camera follower: three critically damped springs (centre x, centre y, zoom) chase the
// keyframe in force and are advanced once per output frame; a spring that has all but arrived
// rests exactly on its target, so a still shot stays still to the bit. A plain value owned by one
// caller; the motion depends on every step since the start.
#include <optional>
#include <vector>

#include "core/EditPlanTracks.h"

namespace mirvo {

class CameraRig {
  public:
    struct Spring {
        double value = 0;
        double velocity = 0;
        double omega = 0;  // natural angular frequency, per second
        double zeta = 1;   // damping ratio
    };
    struct State {
        Vec2 center;      // recorded pixels that should appear at the canvas centre
        double zoom = 1;  // never below 0.2
        bool operator==(const State&) const = default;
    };

    CameraRig(std::vector<CameraKeyframe> keyframes, double sourceWidth, double sourceHeight);

    State step(double tOut, double dt);
    // The keyframe in force at an output time: the last one at or before it, the first one before
    // the first; absent without keyframes.
    std::optional<CameraKeyframe> target(double tOut) const;

    const Spring& cx() const { return m_cx; }
    const Spring& cy() const { return m_cy; }
    const Spring& zm() const { return m_zm; }
    // Puts the springs back where an earlier copy of this rig had them: stepping on from there
    // gives the same bits as that copy stepping on.
    void restore(const Spring& cx, const Spring& cy, const Spring& zm) {
        m_cx = cx;
        m_cy = cy;
        m_zm = zm;
    }

  private:
    std::vector<CameraKeyframe> m_keyframes;
    Spring m_cx, m_cy, m_zm;
};

}  // namespace mirvo
