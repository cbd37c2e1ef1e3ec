#include "EditPlanner.h"

#include <algorithm>
#include <cmath>

#include "core/Numeric.h"
#include "core/PlanBounds.h"

namespace mirvo::EditPlanner {

namespace {
constexpr double kSpeechPad = 0.25;
constexpr double kBeatTolerance = 0.22;
// The longest time a plan may hold; the inputs are bounded to it so that the plan passes its
// checks.
constexpr double kDay = PlanBounds::kMaxSeconds;

// The events with every number within the bounds that reading gives them: the same list when it
// came from a file, a bounded copy only when some event lies outside.
const std::vector<InputEvent>& boundedEvents(const std::vector<InputEvent>& events,
                                             std::vector<InputEvent>& copy) {
    if (std::all_of(events.begin(), events.end(),
                    [](const InputEvent& e) { return e.withinBounds(); }))
        return events;
    copy = events;
    for (InputEvent& e : copy) e.bound();
    return copy;
}

// The user's corrections within the same ranges: zoom levels as the settings' (1 to 8), holds and
// times within a day. A NaN time still finds nothing; an added zoom without a time is dropped.
Overrides boundedOverrides(Overrides o) {
    const auto time = [](double t) { return clampOr(t, -kDay, kDay, t); };
    const auto level = [](double z) {
        return clampOr(z, PlanConfig::kMinZoom, PlanConfig::kMaxZoom, PlanConfig::kMinZoom);
    };
    const auto hold = [](double h) { return clampOr(h, 0, kDay, 0); };
    for (double& t : o.disabledZoomSourceTimes) t = time(t);
    for (double& t : o.deletedZoomSourceTimes) t = time(t);
    for (Overrides::SourceRange& r : o.removedRanges) {
        r.start = time(r.start);
        r.end = time(r.end);
    }
    for (Overrides::ZoomEdit& e : o.zoomEdits) {
        e.sourceTime = time(e.sourceTime);
        if (e.newSourceTime) e.newSourceTime = clampOr(*e.newSourceTime, -kDay, kDay, e.sourceTime);
        if (e.hold) e.hold = hold(*e.hold);
        if (e.level) e.level = level(*e.level);
    }
    std::erase_if(o.addedZooms,
                  [](const Overrides::AddedZoom& a) { return std::isnan(a.sourceTime); });
    for (Overrides::AddedZoom& a : o.addedZooms) {
        a.sourceTime = time(a.sourceTime);
        a.hold = hold(a.hold);
        a.level = level(a.level);
    }
    return o;
}

}  // namespace

EditPlan plan(const Inputs& in) {
    return plan(in, in.events);
}

EditPlan plan(const Inputs& in, const std::vector<InputEvent>& recorded) {
    // Numbers from files and settings are brought within ranges that no recording or setting
    // leaves, so that every time, position and speed of the plan stays finite and every kept
    // range plays at a positive speed: the plan can always be written and read back.
    std::vector<InputEvent> eventsCopy;
    const std::vector<InputEvent>& events = boundedEvents(recorded, eventsCopy);
    SessionMeta meta = in.meta;
    meta.duration = clampOr(meta.duration, 0, kDay, 0);
    const PlanConfig config = in.config.bounded();
    const Overrides overrides = boundedOverrides(in.overrides);
    std::optional<MusicInfo> music = in.music;
    if (music) {
        music->grid = music->grid.bounded();
        music->start = clampOr(music->start, 0, kDay, 0);
        music->end = clampOr(music->end, 0, kDay, 0);
    }

    const std::vector<Range> speech = speechRanges(in.transcript, kSpeechPad);
    const std::vector<Moment> moments = detectMoments(events, meta, config, in.framingHints);
    // The user's zoom corrections steer only the camera; cuts and pointer follow what happened.
    const std::vector<Moment> edited = applyZoomEdits(moments, overrides, events);

    std::vector<SpeedSegment> segments = buildTimeRemap(moments, meta.duration, config, speech);
    segments = subtract(segments, overrides.removedRanges);
    // With narration the cuts follow the speech, not the music.
    if (music && speech.empty())
        segments = snapToBeats(std::move(segments), music->grid.period, kBeatTolerance);
    const RemapCurve remap(segments, kPlanRampDuration);

    const std::optional<double> heroTime =
        in.semantics ? in.semantics->heroSourceTime : std::nullopt;
    CameraPath camera = buildCamera(edited, remap, meta, config, overrides, heroTime);

    EditPlan result;
    result.output = in.output;
    result.style = in.style;
    result.cursor = smoothCursor(events, moments, config);
    result.clicks = clickMarkers(events, remap);
    result.sfx = soundCues(result.clicks, camera.keyframes, remap, config);
    if (config.showKeystrokes) result.keystrokes = keystrokeChips(events, remap);
    if (auto captions = buildCaptions(in.transcript, remap); !captions.empty())
        result.captions = std::move(captions);
    if (in.semantics)
        if (auto chapters = buildChapters(*in.semantics, remap); !chapters.empty())
            result.chapters = std::move(chapters);
    if (music) result.music = buildMusicPlan(*music, segments, speech, remap);
    result.timeRemap = std::move(segments);
    result.camera = std::move(camera.keyframes);
    result.focusMoments = std::move(camera.focusMoments);
    result.narration = in.narration;
    result.webcam = in.webcam;
    result.systemAudio = in.systemAudio;
    return result;
}

}  // namespace mirvo::EditPlanner
