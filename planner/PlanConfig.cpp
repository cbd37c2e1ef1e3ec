#include "PlanConfig.h"

#include "core/Numeric.h"
#include "core/PlanBounds.h"

namespace mirvo {

namespace {
// The longest time a plan may hold: every time made from these settings stays within it.
constexpr double kDay = PlanBounds::kMaxSeconds;
constexpr double kNoIdleCut = 1e9;
constexpr double kMinSpeed = 0.1;
constexpr double kMaxSpeed = 100;
}  // namespace

PlanConfig PlanConfig::bounded() const {
    const PlanConfig defaults;
    PlanConfig b = *this;
    b.idleThreshold = clampOr(idleThreshold, 0, kNoIdleCut, defaults.idleThreshold);
    b.preHandle = clampOr(preHandle, 0, kDay, defaults.preHandle);
    b.postHandle = clampOr(postHandle, 0, kDay, defaults.postHandle);
    b.typingSpeed = clampOr(typingSpeed, kMinSpeed, kMaxSpeed, defaults.typingSpeed);
    b.scrollSpeed = clampOr(scrollSpeed, kMinSpeed, kMaxSpeed, defaults.scrollSpeed);
    for (double& level : b.zoomLevels) level = clampOr(level, kMinZoom, kMaxZoom, kMinZoom);
    b.focusFraction = clampOr(focusFraction, 0, 1, defaults.focusFraction);
    b.cameraLead = clampOr(cameraLead, 0, kDay, defaults.cameraLead);
    b.minKeyframeSpacing = clampOr(minKeyframeSpacing, 0, kDay, defaults.minKeyframeSpacing);
    b.wideAfter = clampOr(wideAfter, 0, kDay, defaults.wideAfter);
    return b;
}

void to_json(json::Json& j, const PlanConfig& v) {
    j = {{"idleThreshold", v.idleThreshold},
         {"preHandle", v.preHandle},
         {"postHandle", v.postHandle},
         {"typingSpeed", v.typingSpeed},
         {"scrollSpeed", v.scrollSpeed},
         {"zoomLevels", v.zoomLevels},
         {"focusFraction", v.focusFraction},
         {"cameraLead", v.cameraLead},
         {"minKeyframeSpacing", v.minKeyframeSpacing},
         {"wideAfter", v.wideAfter},
         {"clickSFX", v.clickSFX},
         {"whooshSFX", v.whooshSFX},
         {"showKeystrokes", v.showKeystrokes},
         {"pointerOnClick", v.pointerOnClick}};
}

void from_json(const json::Node& n, PlanConfig& v) {
    v.idleThreshold = n.get<double>("idleThreshold");
    v.preHandle = n.get<double>("preHandle");
    v.postHandle = n.get<double>("postHandle");
    v.typingSpeed = n.get<double>("typingSpeed");
    v.scrollSpeed = n.get<double>("scrollSpeed");
    v.zoomLevels = n.get<std::vector<double>>("zoomLevels");
    v.focusFraction = n.get<double>("focusFraction");
    v.cameraLead = n.get<double>("cameraLead");
    v.minKeyframeSpacing = n.get<double>("minKeyframeSpacing");
    v.wideAfter = n.get<double>("wideAfter");
    v.clickSFX = n.get<bool>("clickSFX");
    v.whooshSFX = n.get<bool>("whooshSFX");
    v.showKeystrokes = n.get<bool>("showKeystrokes");
    v.pointerOnClick = n.get<bool>("pointerOnClick");
}

}  // namespace mirvo
