#pragma once
// The planner's fourteen tuning values. Callers start from the defaults and replace the ones the
// settings control on every plan; nothing stores a configuration.
#include <vector>

#include "core/Json.h"

namespace mirvo {

struct PlanConfig {
    double idleThreshold = 1.6;  // idle gap beyond which a stretch between moments is cut
    double preHandle = 0.45;     // kept before a moment when idle time is cut
    double postHandle = 0.6;     // kept after a moment when idle time is cut
    double typingSpeed = 2.4;
    double scrollSpeed = 1.6;
    // Index 0 is wide, index 1 the level of a moment without a focus rectangle, the last one the
    // hero moment's.
    std::vector<double> zoomLevels{1.0, 1.35, 1.6, 1.9};
    double focusFraction = 0.18;  // share of the recording's width a focus rectangle should fill
    double cameraLead = 0.35;
    double minKeyframeSpacing = 0.8;
    double wideAfter = 2.6;
    bool clickSFX = true;
    bool whooshSFX = true;
    bool showKeystrokes = false;
    bool pointerOnClick = true;

    bool operator==(const PlanConfig&) const = default;

    // This configuration with every number brought within a range no setting leaves, so that the
    // plan made from it stays finite: times within a day (the idle threshold up to the 1e9 that
    // switches cutting off), speeds from 0.1 to 100, zoom levels from 1 to 8, the focus share
    // from 0 to 1. A NaN takes the default.
    PlanConfig bounded() const;

    static constexpr double kMinZoom = 1;
    static constexpr double kMaxZoom = 8;
};

void to_json(json::Json& j, const PlanConfig& v);
void from_json(const json::Node& n, PlanConfig& v);  // all fourteen keys required

}  // namespace mirvo
