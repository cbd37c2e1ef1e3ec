#pragma once
// The complete, serialisable description of one edited video ("editplan.json"). A plain value:
// copying a plan copies every track.
#include <cstdint>
#include <optional>
#include <vector>

#include "AnalysisRecords.h"
#include "EditPlanTracks.h"
#include "Json.h"
#include "SideMediaPlans.h"
#include "StyleSpec.h"

namespace mirvo {

struct OutputSpec {
    std::int64_t width = 0;
    std::int64_t height = 0;
    double fps = 0;
    bool operator==(const OutputSpec&) const = default;
};

// A kept range of source time and the rate at which it plays.
struct SpeedSegment {
    double sourceStart = 0;
    double sourceEnd = 0;
    double speed = 1;
    bool operator==(const SpeedSegment&) const = default;

    double outputDuration() const { return (sourceEnd - sourceStart) / speed; }
};

struct EditPlan {
    OutputSpec output;
    StyleSpec style;
    std::vector<SpeedSegment> timeRemap;  // ascending by sourceStart, not overlapping
    std::vector<CameraKeyframe> camera;
    std::vector<CursorSample> cursor;
    std::vector<ClickMarker> clicks;
    std::vector<SFXCue> sfx;
    std::optional<MusicPlan> music;
    std::optional<std::vector<FocusMoment>> focusMoments;
    std::optional<std::vector<KeystrokeChip>> keystrokes;
    std::optional<std::vector<CaptionChip>> captions;
    std::optional<NarrationPlan> narration;
    std::optional<std::vector<ChapterMarker>> chapters;
    std::optional<WebcamPlan> webcam;
    std::optional<NarrationPlan> systemAudio;
    std::optional<TextCard> titleCard;
    std::optional<TextCard> endCard;

    bool operator==(const EditPlan&) const = default;

    double leadIn() const { return titleCard ? titleCard->duration : 0; }
    double leadOut() const { return endCard ? endCard->duration : 0; }

    // Plain piecewise-linear maps over timeRemap, without the eased ramps of RemapCurve and
    // without cards. An empty timeRemap gives 0 from all three.
    double outputDuration() const;
    double sourceTime(double outputTime) const;
    double outputTime(double sourceTime) const;
};

void to_json(json::Json& j, const OutputSpec& v);
void from_json(const json::Node& n, OutputSpec& v);
void to_json(json::Json& j, const SpeedSegment& v);
void from_json(const json::Node& n, SpeedSegment& v);
void to_json(json::Json& j, const EditPlan& v);
void from_json(const json::Node& n, EditPlan& v);

}  // namespace mirvo
