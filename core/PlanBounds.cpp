#include "PlanBounds.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <variant>

#include "Error.h"

namespace mirvo {

namespace {

constexpr int kPlanRefused = 3;

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

[[noreturn]] void refuse(const std::string& field, const std::string& rule) {
    throw Error(kPlanRefused, "editplan.json: " + field + " " + rule);
}

std::string at(const std::string& list, std::size_t index) {
    return list + "[" + std::to_string(index) + "]";
}

// Decoding already refuses NaN and infinities; a plan built in memory may still hold them, and
// every comparison below is written so that a NaN fails it.
void within(double v, double lo, double hi, const std::string& field) {
    if (!(v >= lo && v <= hi))
        refuse(field, "must be between " + number(lo) + " and " + number(hi));
}

void time(double v, const std::string& field) {
    within(v, -PlanBounds::kMaxSeconds, PlanBounds::kMaxSeconds, field);
}

void duration(double v, const std::string& field) {
    within(v, 0, PlanBounds::kMaxSeconds, field);
}

void position(const Vec2& p, const std::string& field) {
    within(p.x, -PlanBounds::kMaxPosition, PlanBounds::kMaxPosition, field + ".x");
    within(p.y, -PlanBounds::kMaxPosition, PlanBounds::kMaxPosition, field + ".y");
}

void gainDb(double v, const std::string& field) {
    within(v, PlanBounds::kMinGainDb, PlanBounds::kMaxGainDb, field);
}

void outputSide(std::int64_t v, const std::string& field) {
    if (v < PlanBounds::kMinOutputSide || v > PlanBounds::kMaxOutputSide || v % 2 != 0)
        refuse(field, "must be an even number between " +
                          std::to_string(PlanBounds::kMinOutputSide) + " and " +
                          std::to_string(PlanBounds::kMaxOutputSide));
}

void checkStyle(const StyleSpec& s) {
    within(s.padding, 0, PlanBounds::kMaxPadding, "style.padding");
    within(s.cornerRadius, 0, PlanBounds::kMaxCornerRadius, "style.cornerRadius");
    within(s.shadowOpacity, 0, 1, "style.shadowOpacity");
    within(s.shadowRadius, 0, PlanBounds::kMaxShadowRadius, "style.shadowRadius");
    within(s.shadowOffsetY, -PlanBounds::kMaxShadowOffset, PlanBounds::kMaxShadowOffset,
           "style.shadowOffsetY");
    within(s.cursorScale, 0, PlanBounds::kMaxCursorScale, "style.cursorScale");
    if (const auto* pattern = std::get_if<StyleSpec::Background::Pattern>(&s.background.value))
        within(pattern->scale, 0, PlanBounds::kMaxPatternScale, "style.background.pattern.scale");
    if (const auto* gradient = std::get_if<StyleSpec::Background::Gradient>(&s.background.value))
        within(gradient->angle, -360, 360, "style.background.gradient.angle");
}

void checkTimeRemap(const std::vector<SpeedSegment>& segments) {
    // The curve takes a sample every 0.02 s of kept source, and the movie a frame for every
    // 1 / fps of output: both totals are held to a day, whatever the number of segments.
    double kept = 0;
    double played = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const SpeedSegment& s = segments[i];
        const std::string field = at("timeRemap", i);
        time(s.sourceStart, field + ".sourceStart");
        within(s.sourceEnd, s.sourceStart, PlanBounds::kMaxSeconds, field + ".sourceEnd");
        within(s.speed, PlanBounds::kMinSpeed, PlanBounds::kMaxSpeed, field + ".speed");
        kept += s.sourceEnd - s.sourceStart;
        played += s.outputDuration();
    }
    if (kept > PlanBounds::kMaxSeconds)
        refuse("timeRemap",
               "must keep at most " + number(PlanBounds::kMaxSeconds) + " s of the recording");
    if (played > PlanBounds::kMaxSeconds)
        refuse("timeRemap", "must play for at most " + number(PlanBounds::kMaxSeconds) + " s");
}

template <class Label>
void checkLabels(const std::optional<std::vector<Label>>& labels, const char* name) {
    if (!labels) return;
    for (std::size_t i = 0; i < labels->size(); ++i) {
        time((*labels)[i].tOut, at(name, i) + ".tOut");
        time((*labels)[i].tOutEnd, at(name, i) + ".tOutEnd");
    }
}

void checkMusic(const MusicPlan& m) {
    gainDb(m.gainDb, "music.gainDb");
    time(m.sourceOffset, "music.sourceOffset");
    duration(m.fadeIn, "music.fadeIn");
    duration(m.fadeOut, "music.fadeOut");
    for (std::size_t i = 0; i < m.duckPoints.size(); ++i) {
        time(m.duckPoints[i].tOut, at("music.duckPoints", i) + ".tOut");
        gainDb(m.duckPoints[i].gainDb, at("music.duckPoints", i) + ".gainDb");
    }
    if (m.playDuration) time(*m.playDuration, "music.playDuration");
}

void checkSideTrack(const std::optional<NarrationPlan>& track, const std::string& name) {
    if (!track) return;
    time(track->offset, name + ".offset");
    gainDb(track->gainDb, name + ".gainDb");
}

void checkWebcam(const WebcamPlan& w) {
    time(w.offset, "webcam.offset");
    within(w.size, 0, PlanBounds::kMaxWebcamSize, "webcam.size");
    within(w.roundness, 0, 1, "webcam.roundness");
    within(w.zoom, 0, PlanBounds::kMaxWebcamZoom, "webcam.zoom");
}

}  // namespace

void PlanBounds::check(const EditPlan& plan) {
    const OutputSpec& out = plan.output;
    outputSide(out.width, "output.width");
    outputSide(out.height, "output.height");
    within(out.fps, kMinFps, kMaxFps, "output.fps");
    checkStyle(plan.style);
    checkTimeRemap(plan.timeRemap);
    for (std::size_t i = 0; i < plan.camera.size(); ++i) {
        const CameraKeyframe& k = plan.camera[i];
        time(k.tOut, at("camera", i) + ".tOut");
        position(k.center, at("camera", i) + ".center");
        within(k.zoom, 1, kMaxCameraZoom, at("camera", i) + ".zoom");
    }
    for (std::size_t i = 0; i < plan.cursor.size(); ++i) {
        time(plan.cursor[i].t, at("cursor", i) + ".t");
        position(plan.cursor[i].pos, at("cursor", i) + ".pos");
    }
    for (std::size_t i = 0; i < plan.clicks.size(); ++i) {
        time(plan.clicks[i].t, at("clicks", i) + ".t");
        position(plan.clicks[i].pos, at("clicks", i) + ".pos");
    }
    for (std::size_t i = 0; i < plan.sfx.size(); ++i) {
        time(plan.sfx[i].tOut, at("sfx", i) + ".tOut");
        within(plan.sfx[i].gain, 0, kMaxGain, at("sfx", i) + ".gain");
    }
    if (plan.music) checkMusic(*plan.music);
    checkLabels(plan.keystrokes, "keystrokes");
    checkLabels(plan.captions, "captions");
    if (plan.chapters)
        for (std::size_t i = 0; i < plan.chapters->size(); ++i)
            time((*plan.chapters)[i].tOut, at("chapters", i) + ".tOut");
    checkSideTrack(plan.narration, "narration");
    checkSideTrack(plan.systemAudio, "systemAudio");
    if (plan.webcam) checkWebcam(*plan.webcam);
    if (plan.titleCard) duration(plan.titleCard->duration, "titleCard.duration");
    if (plan.endCard) duration(plan.endCard->duration, "endCard.duration");
}

}  // namespace mirvo
