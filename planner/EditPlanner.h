#pragma once
// The automatic editor: turns one recording, its analyses, the user's overrides and the tuning
// values into a complete EditPlan (without title and end cards). Pure functions over values: no
// state, no files, never fails; safe on any thread. The stages are visible for tests.
#include <optional>
#include <string>
#include <vector>

#include "core/AnalysisRecords.h"
#include "core/EditPlan.h"
#include "core/InputEvent.h"
#include "core/Overrides.h"
#include "core/RemapCurve.h"
#include "core/SessionMeta.h"
#include "core/SideMediaPlans.h"
#include "planner/BeatGrid.h"
#include "planner/PlanConfig.h"

namespace mirvo::EditPlanner {

struct MusicInfo {
    std::string file;  // copied into the music plan unchanged
    BeatGrid grid;
    double start = 0;  // the chosen section, seconds into the file (0 when not set)
    double end = 0;
};

// The arguments of plan(), by name.
struct Inputs {
    std::vector<InputEvent> events;  // in recording order
    SessionMeta meta;
    PlanConfig config;
    std::optional<MusicInfo> music;
    Overrides overrides;
    OutputSpec output;
    StyleSpec style;
    std::vector<FramingHint> framingHints;
    std::vector<TranscriptSegment> transcript;
    std::optional<NarrationPlan> narration;
    std::optional<SemanticNotes> semantics;
    std::optional<WebcamPlan> webcam;
    std::optional<NarrationPlan> systemAudio;
};

// Events, duration, configuration and beat grid are first brought within ranges no recording or
// setting leaves (InputEvent::bound, PlanConfig::bounded, BeatGrid::bounded), so that whatever
// the inputs, the plan encodes and every kept range plays at a positive speed.
EditPlan plan(const Inputs& in);
// The same with `events` in place of in.events, which is not read: a caller holding an hour-long
// take's events in a cache plans from them there instead of copying them into the inputs.
EditPlan plan(const Inputs& in, const std::vector<InputEvent>& events);

// ---- Stages -------------------------------------------------------------------------------

// One click, typing run, scroll run or user-added zoom.
struct Moment {
    enum class Kind { click, typing, scroll, added };
    Kind kind = Kind::click;
    double start = 0;  // source seconds
    double end = 0;
    Vec2 pos;
    std::optional<Rect> focus;  // the element the camera should frame
    std::optional<std::string> title;
    std::optional<double> editKey;  // the source time the user's overrides address it by
    std::optional<double> forcedZoom;
    std::optional<double> hold;
    bool operator==(const Moment&) const = default;
};

struct Range {
    double start = 0;
    double end = 0;
    bool operator==(const Range&) const = default;
};

// Moments (Kind order at equal starts: clicks, typing, scrolls).
std::vector<Moment> detectMoments(const std::vector<InputEvent>& events, const SessionMeta& meta,
                                  const PlanConfig& config,
                                  const std::vector<FramingHint>& framingHints);
std::optional<Rect> sanitizedHint(const std::optional<Rect>& rect, const SessionMeta& meta);

// How far from a moment's time a zoom edit, deletion or disabling still reaches it. Edits and
// the camera must agree, or a zoom the user switched off would come back.
inline constexpr double kEditReach = 0.35;

std::vector<Moment> applyZoomEdits(std::vector<Moment> moments, const Overrides& overrides,
                                   const std::vector<InputEvent>& events);

// Time remap.
std::vector<Range> speechRanges(const std::vector<TranscriptSegment>& transcript, double pad);
std::vector<SpeedSegment> buildTimeRemap(const std::vector<Moment>& moments, double duration,
                                         const PlanConfig& config,
                                         const std::vector<Range>& protectedRanges);
std::vector<SpeedSegment> subtract(const std::vector<SpeedSegment>& segments,
                                   const std::vector<Overrides::SourceRange>& removed);
std::vector<SpeedSegment> snapToBeats(std::vector<SpeedSegment> segments, double period,
                                      double tolerance);

// Camera.
struct CameraPath {
    std::vector<CameraKeyframe> keyframes;
    std::vector<FocusMoment> focusMoments;
};
CameraPath buildCamera(const std::vector<Moment>& moments, const RemapCurve& remap,
                       const SessionMeta& meta, const PlanConfig& config,
                       const Overrides& overrides, std::optional<double> heroTime);

// Pointer, clicks and sound cues.
std::vector<CursorSample> smoothCursor(const std::vector<InputEvent>& events,
                                       const std::vector<Moment>& moments,
                                       const PlanConfig& config);
std::vector<ClickMarker> clickMarkers(const std::vector<InputEvent>& events,
                                      const RemapCurve& remap);
std::vector<SFXCue> soundCues(const std::vector<ClickMarker>& clicks,
                              const std::vector<CameraKeyframe>& keyframes, const RemapCurve& remap,
                              const PlanConfig& config);

// Keystroke chips, in event order.
std::vector<KeystrokeChip> keystrokeChips(const std::vector<InputEvent>& events,
                                          const RemapCurve& remap);

// Captions, chapters and music.
std::vector<CaptionChip> buildCaptions(const std::vector<TranscriptSegment>& transcript,
                                       const RemapCurve& remap);
std::vector<std::string> splitCaption(const std::string& text, std::size_t limit);
std::vector<ChapterMarker> buildChapters(const SemanticNotes& semantics, const RemapCurve& remap);
MusicPlan buildMusicPlan(const MusicInfo& music, const std::vector<SpeedSegment>& segments,
                         const std::vector<Range>& speech, const RemapCurve& remap);

}  // namespace mirvo::EditPlanner
