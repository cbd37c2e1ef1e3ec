#include "EditPlan.h"

#include <algorithm>

namespace mirvo {

double EditPlan::outputDuration() const {
    double total = 0;
    for (const SpeedSegment& s : timeRemap) total += s.outputDuration();
    return total;
}

double EditPlan::outputTime(double t) const {
    double running = 0;
    for (const SpeedSegment& s : timeRemap) {
        // Before a segment, or inside the cut ahead of it: where the next kept segment begins.
        if (t < s.sourceStart) return running;
        if (t <= s.sourceEnd) return running + (t - s.sourceStart) / s.speed;
        running += s.outputDuration();
    }
    return running;
}

double EditPlan::sourceTime(double t) const {
    if (timeRemap.empty()) return 0;
    double running = 0;
    const SpeedSegment* segment = nullptr;
    double segmentStart = 0;
    for (const SpeedSegment& s : timeRemap) {
        segment = &s;
        segmentStart = running;
        running += s.outputDuration();
        if (t <= running) break;
    }
    const double offset =
        std::clamp(t - segmentStart, 0.0, std::max(0.0, segment->outputDuration()));
    return std::min(segment->sourceStart + segment->speed * offset, segment->sourceEnd);
}

void to_json(json::Json& j, const OutputSpec& v) {
    j = {{"width", v.width}, {"height", v.height}, {"fps", v.fps}};
}
void from_json(const json::Node& n, OutputSpec& v) {
    v.width = n.get<std::int64_t>("width");
    v.height = n.get<std::int64_t>("height");
    v.fps = n.get<double>("fps");
}

void to_json(json::Json& j, const SpeedSegment& v) {
    j = {{"sourceStart", v.sourceStart}, {"sourceEnd", v.sourceEnd}, {"speed", v.speed}};
}
void from_json(const json::Node& n, SpeedSegment& v) {
    v.sourceStart = n.get<double>("sourceStart");
    v.sourceEnd = n.get<double>("sourceEnd");
    v.speed = n.get<double>("speed");
}

void to_json(json::Json& j, const EditPlan& v) {
    j = {{"output", v.output}, {"style", v.style},   {"timeRemap", v.timeRemap},
         {"camera", v.camera}, {"cursor", v.cursor}, {"clicks", v.clicks},
         {"sfx", v.sfx}};
    json::putOptional(j, "music", v.music);
    json::putOptional(j, "focusMoments", v.focusMoments);
    json::putOptional(j, "keystrokes", v.keystrokes);
    json::putOptional(j, "captions", v.captions);
    json::putOptional(j, "narration", v.narration);
    json::putOptional(j, "chapters", v.chapters);
    json::putOptional(j, "webcam", v.webcam);
    json::putOptional(j, "systemAudio", v.systemAudio);
    json::putOptional(j, "titleCard", v.titleCard);
    json::putOptional(j, "endCard", v.endCard);
}

void from_json(const json::Node& n, EditPlan& v) {
    v.output = n.get<OutputSpec>("output");
    v.style = n.get<StyleSpec>("style");
    v.timeRemap = n.get<std::vector<SpeedSegment>>("timeRemap");
    v.camera = n.get<std::vector<CameraKeyframe>>("camera");
    v.cursor = n.get<std::vector<CursorSample>>("cursor");
    v.clicks = n.get<std::vector<ClickMarker>>("clicks");
    v.sfx = n.get<std::vector<SFXCue>>("sfx");
    v.music = n.getOptional<MusicPlan>("music");
    v.focusMoments = n.getOptional<std::vector<FocusMoment>>("focusMoments");
    v.keystrokes = n.getOptional<std::vector<KeystrokeChip>>("keystrokes");
    v.captions = n.getOptional<std::vector<CaptionChip>>("captions");
    v.narration = n.getOptional<NarrationPlan>("narration");
    v.chapters = n.getOptional<std::vector<ChapterMarker>>("chapters");
    v.webcam = n.getOptional<WebcamPlan>("webcam");
    v.systemAudio = n.getOptional<NarrationPlan>("systemAudio");
    v.titleCard = n.getOptional<TextCard>("titleCard");
    v.endCard = n.getOptional<TextCard>("endCard");
}

}  // namespace mirvo
