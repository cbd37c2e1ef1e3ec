#include "EditPlanTracks.h"

namespace mirvo {

void to_json(json::Json& j, const CameraKeyframe& v) {
    j = {{"tOut", v.tOut}, {"center", v.center}, {"zoom", v.zoom}};
}
void from_json(const json::Node& n, CameraKeyframe& v) {
    v.tOut = n.get<double>("tOut");
    v.center = n.get<Vec2>("center");
    v.zoom = n.get<double>("zoom");
}

void to_json(json::Json& j, const CursorSample& v) {
    j = {{"t", v.t}, {"pos", v.pos}, {"style", v.style}};
}
void from_json(const json::Node& n, CursorSample& v) {
    v.t = n.get<double>("t");
    v.pos = n.get<Vec2>("pos");
    v.style = n.get<std::string>("style");
}

void to_json(json::Json& j, const ClickMarker& v) {
    j = {{"t", v.t}, {"pos", v.pos}};
}
void from_json(const json::Node& n, ClickMarker& v) {
    v.t = n.get<double>("t");
    v.pos = n.get<Vec2>("pos");
}

void to_json(json::Json& j, const SFXCue& v) {
    j = {{"tOut", v.tOut}, {"kind", v.kind}, {"gain", v.gain}};
}
void from_json(const json::Node& n, SFXCue& v) {
    v.tOut = n.get<double>("tOut");
    v.kind = n.get<std::string>("kind");
    v.gain = n.get<double>("gain");
}

void to_json(json::Json& j, const KeystrokeChip& v) {
    j = {{"tOut", v.tOut}, {"tOutEnd", v.tOutEnd}, {"label", v.label}};
}
void from_json(const json::Node& n, KeystrokeChip& v) {
    v.tOut = n.get<double>("tOut");
    v.tOutEnd = n.get<double>("tOutEnd");
    v.label = n.get<std::string>("label");
}

void to_json(json::Json& j, const CaptionChip& v) {
    j = {{"tOut", v.tOut}, {"tOutEnd", v.tOutEnd}, {"text", v.text}};
}
void from_json(const json::Node& n, CaptionChip& v) {
    v.tOut = n.get<double>("tOut");
    v.tOutEnd = n.get<double>("tOutEnd");
    v.text = n.get<std::string>("text");
}

void to_json(json::Json& j, const DuckPoint& v) {
    j = {{"tOut", v.tOut}, {"gainDb", v.gainDb}};
}
void from_json(const json::Node& n, DuckPoint& v) {
    v.tOut = n.get<double>("tOut");
    v.gainDb = n.get<double>("gainDb");
}

void to_json(json::Json& j, const MusicPlan& v) {
    j = {{"file", v.file},     {"gainDb", v.gainDb},   {"sourceOffset", v.sourceOffset},
         {"fadeIn", v.fadeIn}, {"fadeOut", v.fadeOut}, {"duckPoints", v.duckPoints}};
    json::putOptional(j, "playDuration", v.playDuration);
}
void from_json(const json::Node& n, MusicPlan& v) {
    v.file = n.get<std::string>("file");
    v.gainDb = n.get<double>("gainDb");
    v.sourceOffset = n.get<double>("sourceOffset");
    v.fadeIn = n.get<double>("fadeIn");
    v.fadeOut = n.get<double>("fadeOut");
    v.duckPoints = n.get<std::vector<DuckPoint>>("duckPoints");
    v.playDuration = n.getOptional<double>("playDuration");
}

void to_json(json::Json& j, const FocusMoment& v) {
    j = {{"sourceTime", v.sourceTime}, {"kind", v.kind}, {"zoom", v.zoom}};
    json::putOptional(j, "title", v.title);
    json::putOptional(j, "effectiveSourceTime", v.effectiveSourceTime);
    json::putOptional(j, "hold", v.hold);
}
void from_json(const json::Node& n, FocusMoment& v) {
    v.sourceTime = n.get<double>("sourceTime");
    v.kind = n.get<std::string>("kind");
    v.title = n.getOptional<std::string>("title");
    v.zoom = n.get<double>("zoom");
    v.effectiveSourceTime = n.getOptional<double>("effectiveSourceTime");
    v.hold = n.getOptional<double>("hold");
}

}  // namespace mirvo
