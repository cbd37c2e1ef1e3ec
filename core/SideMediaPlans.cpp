#include "SideMediaPlans.h"

namespace mirvo {

WebcamPlan::WebcamPlan(std::string file_, double offset_, std::string corner_, double size_,
                       std::string shape_, bool ring_, std::optional<double> roundness_,
                       bool mirror_, double zoom_, bool shadow_, bool enhance_,
                       bool blurBackground_)
    : file(std::move(file_)),
      offset(offset_),
      corner(std::move(corner_)),
      size(size_),
      shape(std::move(shape_)),
      ring(ring_),
      roundness(roundness_.value_or(roundnessForShape(shape))),
      mirror(mirror_),
      zoom(zoom_),
      shadow(shadow_),
      enhance(enhance_),
      blurBackground(blurBackground_) {}

double WebcamPlan::roundnessForShape(std::string_view shape) {
    if (shape == "rounded") return 0.22;
    if (shape == "square") return 0.08;
    return 0.5;
}

const std::vector<TextCard::Design>& TextCard::designs() {
    static const std::vector<Design> table = {
        {"classic", "Classic"},     {"editorial", "Editorial"}, {"pill", "Pill"},
        {"underline", "Underline"}, {"mono", "Terminal"},       {"glow", "Glow"},
    };
    return table;
}

void to_json(json::Json& j, const NarrationPlan& v) {
    j = {{"file", v.file}, {"offset", v.offset}, {"gainDb", v.gainDb}};
}
void from_json(const json::Node& n, NarrationPlan& v) {
    v.file = n.get<std::string>("file");
    v.offset = n.get<double>("offset");
    v.gainDb = n.get<double>("gainDb");
}

void to_json(json::Json& j, const WebcamPlan& v) {
    j = {{"file", v.file},           {"offset", v.offset},   {"corner", v.corner},
         {"size", v.size},           {"shape", v.shape},     {"ring", v.ring},
         {"roundness", v.roundness}, {"mirror", v.mirror},   {"zoom", v.zoom},
         {"shadow", v.shadow},       {"enhance", v.enhance}, {"blurBackground", v.blurBackground}};
}
void from_json(const json::Node& n, WebcamPlan& v) {
    const WebcamPlan d;
    v.file = n.get<std::string>("file");
    v.offset = n.getOr("offset", d.offset);
    v.corner = n.getOr("corner", d.corner);
    v.size = n.getOr("size", d.size);
    v.shape = n.getOr("shape", d.shape);
    v.ring = n.getOr("ring", d.ring);
    v.roundness = n.getOr("roundness", WebcamPlan::roundnessForShape(v.shape));
    v.mirror = n.getOr("mirror", d.mirror);
    v.zoom = n.getOr("zoom", d.zoom);
    v.shadow = n.getOr("shadow", d.shadow);
    v.enhance = n.getOr("enhance", d.enhance);
    v.blurBackground = n.getOr("blurBackground", d.blurBackground);
}

void to_json(json::Json& j, const TextCard& v) {
    j = {{"title", v.title},
         {"duration", v.duration},
         {"design", v.design},
         {"accentHex", v.accentHex}};
    json::putOptional(j, "subtitle", v.subtitle);
}
void from_json(const json::Node& n, TextCard& v) {
    const TextCard d;
    v.title = n.get<std::string>("title");
    v.subtitle = n.getOptional<std::string>("subtitle");
    v.duration = n.getOr("duration", d.duration);
    v.design = n.getOr("design", d.design);
    v.accentHex = n.getOr("accentHex", d.accentHex);
}

void to_json(json::Json& j, const TranscriptSegment& v) {
    j = {{"start", v.start}, {"end", v.end}, {"text", v.text}};
}
void from_json(const json::Node& n, TranscriptSegment& v) {
    v.start = n.get<double>("start");
    v.end = n.get<double>("end");
    v.text = n.get<std::string>("text");
}

}  // namespace mirvo
