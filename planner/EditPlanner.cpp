#include "EditPlanner.h"

namespace mirvo::EditPlanner {

namespace {
constexpr double kSpeechPad = 0.25;
constexpr double kBeatTolerance = 0.22;
}  // namespace

EditPlan plan(const Inputs& in) {
    const std::vector<Range> speech = speechRanges(in.transcript, kSpeechPad);
    const std::vector<Moment> moments =
        detectMoments(in.events, in.meta, in.config, in.framingHints);
    // The user's zoom corrections steer only the camera; cuts and pointer follow what happened.
    const std::vector<Moment> edited = applyZoomEdits(moments, in.overrides, in.events);

    std::vector<SpeedSegment> segments =
        buildTimeRemap(moments, in.meta.duration, in.config, speech);
    segments = subtract(segments, in.overrides.removedRanges);
    // With narration the cuts follow the speech, not the music.
    if (in.music && speech.empty())
        segments = snapToBeats(std::move(segments), in.music->grid.period, kBeatTolerance);
    const RemapCurve remap(segments, kPlanRampDuration);

    const std::optional<double> heroTime =
        in.semantics ? in.semantics->heroSourceTime : std::nullopt;
    CameraPath camera = buildCamera(edited, remap, in.meta, in.config, in.overrides, heroTime);

    EditPlan result;
    result.output = in.output;
    result.style = in.style;
    result.cursor = smoothCursor(in.events, moments, in.config);
    result.clicks = clickMarkers(in.events, remap);
    result.sfx = soundCues(result.clicks, camera.keyframes, remap, in.config);
    if (in.config.showKeystrokes) result.keystrokes = keystrokeChips(in.events, remap);
    if (auto captions = buildCaptions(in.transcript, remap); !captions.empty())
        result.captions = std::move(captions);
    if (in.semantics)
        if (auto chapters = buildChapters(*in.semantics, remap); !chapters.empty())
            result.chapters = std::move(chapters);
    if (in.music) result.music = buildMusicPlan(*in.music, segments, speech, remap);
    result.timeRemap = std::move(segments);
    result.camera = std::move(camera.keyframes);
    result.focusMoments = std::move(camera.focusMoments);
    result.narration = in.narration;
    result.webcam = in.webcam;
    result.systemAudio = in.systemAudio;
    return result;
}

}  // namespace mirvo::EditPlanner
