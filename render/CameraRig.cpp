#include "CameraRig.h"

#include <algorithm>

namespace mirvo {

namespace {
constexpr double kPanOmega = 6.5;
constexpr double kZoomOmega = 4.3;  // the zoom reacts more slowly than the pan
constexpr double kMinZoom = 0.2;

// One semi-implicit Euler step: the new velocity moves the value.
void advance(CameraRig::Spring& s, double target, double dt) {
    const double a = -2 * s.zeta * s.omega * s.velocity - s.omega * s.omega * (s.value - target);
    s.velocity += a * dt;
    s.value += s.velocity * dt;
}
}  // namespace

CameraRig::CameraRig(std::vector<CameraKeyframe> keyframes, double sourceWidth, double sourceHeight)
    : m_keyframes(std::move(keyframes)) {
    std::stable_sort(m_keyframes.begin(), m_keyframes.end(),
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
        advance(m_cx, key->center.x, dt);
        advance(m_cy, key->center.y, dt);
        advance(m_zm, key->zoom, dt);
    }
    return {{m_cx.value, m_cy.value}, std::max(m_zm.value, kMinZoom)};
}

}  // namespace mirvo
