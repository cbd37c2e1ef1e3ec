#include "PlanConfig.h"

namespace mirvo {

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
