#pragma once
// The tracks of an edit plan: camera, pointer, clicks, sound cues, chips, captions, music and the
// zooms as the timeline lists them. Source times: t, sourceTime, effectiveSourceTime; output times:
// tOut, tOutEnd. Readers take values as stored; nothing is clamped.
#include <optional>
#include <string>
#include <vector>

#include "Geometry.h"
#include "Json.h"

namespace mirvo {

struct CameraKeyframe {
    double tOut = 0;
    Vec2 center;
    double zoom = 1;
    bool operator==(const CameraKeyframe&) const = default;
};

struct CursorSample {
    double t = 0;
    Vec2 pos;
    std::string style;  // "arrow", "iBeam" or "pointingHand"
    bool operator==(const CursorSample&) const = default;
};

struct ClickMarker {
    double t = 0;
    Vec2 pos;
    bool operator==(const ClickMarker&) const = default;
};

struct SFXCue {
    double tOut = 0;
    std::string kind;  // "click" or "whoosh"; other kinds play nothing
    double gain = 1;
    bool operator==(const SFXCue&) const = default;
};

struct KeystrokeChip {
    double tOut = 0;
    double tOutEnd = 0;
    std::string label;
    bool operator==(const KeystrokeChip&) const = default;
};

struct CaptionChip {
    double tOut = 0;
    double tOutEnd = 0;
    std::string text;
    bool operator==(const CaptionChip&) const = default;
};

struct DuckPoint {
    double tOut = 0;
    double gainDb = 0;
    bool operator==(const DuckPoint&) const = default;
};

struct MusicPlan {
    std::string file;
    double gainDb = 0;
    double sourceOffset = 0;
    double fadeIn = 0;
    double fadeOut = 0;
    std::vector<DuckPoint> duckPoints;
    // Seconds from the start of the soundtrack (title card included); absent: to the end.
    std::optional<double> playDuration;
    bool operator==(const MusicPlan&) const = default;
};

// One zoom as the edit timeline lists it. Its identity is sourceTime, which never changes even
// when the user moves the zoom.
struct FocusMoment {
    double sourceTime = 0;
    std::string kind;  // "click", "typing" or "added"
    std::optional<std::string> title;
    double zoom = 1;
    std::optional<double> effectiveSourceTime;
    std::optional<double> hold;
    bool operator==(const FocusMoment&) const = default;

    double effectiveTime() const { return effectiveSourceTime.value_or(sourceTime); }
    double id() const { return sourceTime; }
};

void to_json(json::Json& j, const CameraKeyframe& v);
void from_json(const json::Node& n, CameraKeyframe& v);
void to_json(json::Json& j, const CursorSample& v);
void from_json(const json::Node& n, CursorSample& v);
void to_json(json::Json& j, const ClickMarker& v);
void from_json(const json::Node& n, ClickMarker& v);
void to_json(json::Json& j, const SFXCue& v);
void from_json(const json::Node& n, SFXCue& v);
void to_json(json::Json& j, const KeystrokeChip& v);
void from_json(const json::Node& n, KeystrokeChip& v);
void to_json(json::Json& j, const CaptionChip& v);
void from_json(const json::Node& n, CaptionChip& v);
void to_json(json::Json& j, const DuckPoint& v);
void from_json(const json::Node& n, DuckPoint& v);
void to_json(json::Json& j, const MusicPlan& v);
void from_json(const json::Node& n, MusicPlan& v);
void to_json(json::Json& j, const FocusMoment& v);
void from_json(const json::Node& n, FocusMoment& v);

}  // namespace mirvo
