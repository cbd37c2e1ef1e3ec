#include "CameraRig.h"

#include <algorithm>
#include <cmath>

namespace mirvo {

namespace {
constexpr double kPanOmega = 6.5;
constexpr double kZoomOmega = 4.3;  // the zoom reacts more slowly than the pan
constexpr double kMinZoom = 0.2;

// A spring never reaches its target on its own: seconds after a move it still creeps towards it,
// the resampled picture shifts by a fraction of a pixel every frame, text shimmers through a still
// shot and the encoder codes the shimmer. Once it is this close and this slow it rests on the
// target. Both limits keep the snap, and the creep before it, well under a hundredth of an output
// pixel even at 4K:
// - centre, in recorded pixels: one recorded pixel spans at most about 4 output pixels (a 1080p
//   recording zoomed 2x on a 4K canvas), so 0.001 px moves the picture by 0.004 px at most, and
//   0.01 px/s by under 0.001 px a frame.
// - zoom, relative to the target: the zoom scales the picture about a point on the canvas, and a
//   visible pixel lies at most a canvas width, 3840 px, from it; 1e-6 moves it by 0.004 px at
//   most, and 1e-5 per second by under 0.001 px a frame.
// Near the end of a move a critically damped spring's speed is about omega times its distance,
// below the speed limit once the distance is within its own: the rest comes as soon as the
// distance allows, and only the last, invisible stretch of a move changes.
constexpr double kCentreRestDistance = 1e-3;
constexpr double kCentreRestSpeed = 1e-2;
constexpr double kZoomRestShare = 1e-6;
constexpr double kZoomRestSpeedShare = 1e-5;

// A semi-implicit Euler step of a critically damped spring is stable only while omega·dt stays
// below 2(√2 − 1) ≈ 0.83, and keeps from flipping about its target every step only up to 0.5:
// past that one of its two modes turns negative. At 60 and 30 fps a step is well inside (0.11 and
// 0.22 for the pan); below about 13 fps the pan, and 8.6 fps the zoom, would not be, so such a
// frame is advanced in equal steps that are.
constexpr double kMaxStableReach = 0.5;
// A frame this many time constants long leaves a critically damped spring (1 + 60)·e^-60, about
// 5e-25, of its distance away: it has arrived. No frame rate comes near (at 1 fps the pan's
// omega·dt is 6.5); it keeps the number of steps bounded for any dt.
constexpr double kSettledReach = 60;

void euler(CameraRig::Spring& s, double target, double dt) {
    const double a = -2 * s.zeta * s.omega * s.velocity - s.omega * s.omega * (s.value - target);
    s.velocity += a * dt;
    s.value += s.velocity * dt;
}

// The frame's semi-implicit Euler steps: the new velocity moves the value; then the rest test
// above.
void advance(CameraRig::Spring& s, double target, double dt, double restDistance,
             double restSpeed) {
    const double reach = s.omega * dt;
    if (reach > kSettledReach) {
        s.value = target;
        s.velocity = 0;
        return;
    }
    // One plain step when it is short enough, as at every common frame rate.
    const int steps =
        reach > kMaxStableReach ? static_cast<int>(std::ceil(reach / kMaxStableReach)) : 1;
    const double h = dt / steps;
    for (int i = 0; i < steps; ++i) euler(s, target, h);
    // A step of no time changes nothing, not even by snapping.
    if (dt > 0 && std::abs(s.value - target) <= restDistance && std::abs(s.velocity) <= restSpeed) {
        s.value = target;
        s.velocity = 0;
    }
}
}  // namespace

CameraRig::CameraRig(std::vector<CameraKeyframe> keyframes, double sourceWidth, double sourceHeight)
    : m_keyframes(std::move(keyframes)) {
    std::stable_sort(
        m_keyframes.begin(), m_keyframes.end(),
        [](const CameraKeyframe& a, const CameraKeyframe& b) { return a.tOut < b.tOut; });
    const bool any = !m_keyframes.empty();
    m_cx = {any ? m_keyframes.front().center.x : sourceWidth * 0.5, 0, kPanOmega, 1};
    m_cy = {any ? m_keyframes.front().center.y : sourceHeight * 0.5, 0, kPanOmega, 1};
    m_zm = {any ? m_keyframes.front().zoom : 1.0, 0, kZoomOmega, 1};
}

std::optional<CameraKeyframe> CameraRig::target(double tOut) const {
    if (m_keyframes.empty()) return std::nullopt;
    const CameraKeyframe* inForce = &m_keyframes.front();
    for (const CameraKeyframe& k : m_keyframes) {
        if (k.tOut > tOut) break;
        inForce = &k;
    }
    return *inForce;
}

CameraRig::State CameraRig::step(double tOut, double dt) {
    if (const auto key = target(tOut)) {
        advance(m_cx, key->center.x, dt, kCentreRestDistance, kCentreRestSpeed);
        advance(m_cy, key->center.y, dt, kCentreRestDistance, kCentreRestSpeed);
        const double zoomScale = std::max(std::abs(key->zoom), kMinZoom);
        advance(m_zm, key->zoom, dt, kZoomRestShare * zoomScale, kZoomRestSpeedShare * zoomScale);
    }
    return {{m_cx.value, m_cy.value}, std::max(m_zm.value, kMinZoom)};
}

}  // namespace mirvo
