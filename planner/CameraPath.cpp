// The virtual camera's targets: wide most of the time, zoomed towards clicks, text fields and
// the user's zooms, back to wide when the screen scrolls or the action goes quiet.
#include <algorithm>
#include <cmath>

#include "EditPlanner.h"
#include "core/OverrideIndex.h"

namespace mirvo::EditPlanner {

namespace {

constexpr double kHeroReach = 0.08;
constexpr double kZoomedAbove = 1.05;
constexpr double kMinFocusWidth = 60;
constexpr double kMaxAutoZoom = 1.9;
constexpr double kFallbackZoom = 1.45;
constexpr double kCentreMargin = 0.12;
constexpr double kVisibleZoomChange = 0.01;
constexpr double kVisiblePan = 0.14;
constexpr double kMinHoldReturn = 0.3;
constexpr double kQuietSlack = 1.2;
constexpr double kTailQuiet = 0.6;
constexpr double kTailDelay = 0.5;
constexpr double kTailBeforeEnd = 0.8;

const char* focusKind(Moment::Kind kind) {
    switch (kind) {
        case Moment::Kind::typing: return "typing";
        case Moment::Kind::added: return "added";
        default: return "click";
    }
}

}  // namespace

CameraPath buildCamera(const std::vector<Moment>& moments, const RemapCurve& remap,
                       const SessionMeta& meta, const PlanConfig& config,
                       const Overrides& overrides, std::optional<double> heroTime) {
    const double W = static_cast<double>(meta.pixelWidth);
    const double H = static_cast<double>(meta.pixelHeight);
    const Vec2 wideCentre{W / 2, H / 2};
    const std::vector<double>& levels = config.zoomLevels;
    const OverrideIndex corrections(overrides);

    // The level that makes the element fill the configured share of the width, picked among the
    // configured steps above wide (ties go to the lower step).
    auto zoomLevel = [&](const std::optional<Rect>& focus) {
        if (levels.size() < 2) return kFallbackZoom;
        if (!focus) return levels[1];
        const double target =
            std::min(W * config.focusFraction / std::max(focus->w, kMinFocusWidth), kMaxAutoZoom);
        double best = levels[1];
        for (std::size_t i = 2; i < levels.size(); ++i)
            if (std::abs(levels[i] - target) < std::abs(best - target)) best = levels[i];
        return best;
    };

    CameraPath path;
    std::vector<CameraKeyframe>& keys = path.keyframes;
    keys.push_back({0, wideCentre, 1.0});
    double previousZoom = 1.0;
    double lastKeyTime = 0;
    Vec2 lastCentre = wideCentre;
    double lastMomentEnd = 0;

    for (const Moment& m : moments) {
        if (!remap.contains(m.start)) continue;
        const double t = std::max(remap.outputTime(m.start) - config.cameraLead, 0.0);
        const double endOut = remap.outputTime(m.end);

        if (m.kind == Moment::Kind::scroll) {
            // Scrolling moves the whole page: show all of it.
            if (previousZoom > kZoomedAbove && t - lastKeyTime >= config.minKeyframeSpacing) {
                keys.push_back({t, wideCentre, 1.0});
                previousZoom = 1.0;
                lastKeyTime = t;
                lastCentre = wideCentre;
            }
            lastMomentEnd = endOut;
            continue;
        }

        const bool hero = heroTime && std::abs(m.start - *heroTime) < kHeroReach;
        double zoom;
        if (m.forcedZoom)
            zoom = *m.forcedZoom;
        else if (hero)
            zoom = levels.empty() ? kMaxAutoZoom : levels.back();
        else
            zoom = zoomLevel(m.focus);
        Vec2 centre = m.focus ? m.focus->center() : m.pos;

        const double key = m.editKey.value_or(m.start);
        path.focusMoments.push_back({key, focusKind(m.kind), m.title, zoom,
                                     m.start != key ? std::optional<double>(m.start) : std::nullopt,
                                     m.hold});
        if (corrections.zoomDisabled(key, kEditReach)) {
            lastMomentEnd = endOut;
            continue;
        }

        // min/max rather than std::clamp: a stored meta with a negative size must not be UB.
        centre.x = std::min(std::max(centre.x, kCentreMargin * W), (1 - kCentreMargin) * W);
        centre.y = std::min(std::max(centre.y, kCentreMargin * H), (1 - kCentreMargin) * H);

        const bool automatic = !hero && !m.forcedZoom && !m.editKey && !m.hold;
        if (automatic) {
            const bool visible = std::abs(zoom - previousZoom) >= kVisibleZoomChange ||
                                 std::abs(centre.x - lastCentre.x) / W >= kVisiblePan ||
                                 std::abs(centre.y - lastCentre.y) / H >= kVisiblePan;
            const bool spaced =
                t - lastKeyTime >= config.minKeyframeSpacing || keys.size() == 1;
            if (!(visible && spaced)) {
                lastMomentEnd = endOut;
                continue;
            }
        }

        keys.push_back({t, centre, zoom});
        lastKeyTime = t;
        lastCentre = centre;
        double carried = zoom;
        if (m.hold) {
            const double holdEnd = m.start + *m.hold;
            if (remap.contains(holdEnd)) {
                const double th = remap.outputTime(holdEnd);
                if (th > t + kMinHoldReturn) {
                    keys.push_back({th, wideCentre, 1.0});
                    carried = 1.0;
                    lastKeyTime = th;
                    lastCentre = wideCentre;
                }
            }
        }
        lastMomentEnd = endOut;
        previousZoom = carried;
    }
    const bool stillZoomed = previousZoom > kZoomedAbove;

    // Back to wide in long quiet stretches.
    std::vector<CameraKeyframe> withReturns;
    withReturns.reserve(keys.size() * 2);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) {
            const CameraKeyframe& previous = keys[i - 1];
            if (keys[i].tOut - previous.tOut > config.wideAfter + kQuietSlack &&
                previous.zoom > kZoomedAbove)
                withReturns.push_back({previous.tOut + config.wideAfter, wideCentre, 1.0});
        }
        withReturns.push_back(keys[i]);
    }
    keys = std::move(withReturns);

    const double duration = remap.outputDuration();
    if (duration - lastMomentEnd > kTailQuiet && stillZoomed) {
        // In a take shorter than the lead-out, or whose last zoom comes within it, the time
        // before the end would fall before the zoom it undoes (even before the start): the
        // return then comes with that zoom's key, and, added last, wins over it, so the take
        // still ends wide.
        double latest = 0;
        for (const CameraKeyframe& k : keys) latest = std::max(latest, k.tOut);
        const double tail = std::min(lastMomentEnd + kTailDelay, duration - kTailBeforeEnd);
        keys.push_back({std::max(tail, latest), wideCentre, 1.0});
    }

    std::stable_sort(keys.begin(), keys.end(), [](const CameraKeyframe& a, const CameraKeyframe& b) {
        return a.tOut < b.tOut;
    });
    return path;
}

}  // namespace mirvo::EditPlanner
