#pragma once
// What an edited video carries besides the recording: side audio, the webcam bubble, title and end
// cards, and the transcript's phrases ("transcript.json" is a JSON array of TranscriptSegment).
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Json.h"

namespace mirvo {

// A side audio file (narration or system audio) placed on the source timeline.
struct NarrationPlan {
    std::string file;
    double offset = 0;  // source time of the file's first sample
    double gainDb = 0;
    bool operator==(const NarrationPlan&) const = default;
};

struct WebcamPlan {
    std::string file;
    double offset = 0;
    std::string corner = "bottomLeft";  // "bottomLeft", "bottomRight", "topLeft", "topRight"
    double size = 0.24;
    std::string shape = "circle";  // "circle", "rounded" or "square"
    bool ring = true;
    double roundness = 0.5;
    bool mirror = false;
    double zoom = 1;
    bool shadow = true;
    bool enhance = false;
    bool blurBackground = false;

    WebcamPlan() = default;
    // Without a roundness the shape's own roundness applies.
    WebcamPlan(std::string file, double offset, std::string corner, double size, std::string shape,
               bool ring, std::optional<double> roundness, bool mirror, double zoom, bool shadow,
               bool enhance, bool blurBackground);

    bool operator==(const WebcamPlan&) const = default;

    // "rounded" 0.22, "square" 0.08, anything else 0.5 (exact, case-sensitive).
    static double roundnessForShape(std::string_view shape);
};

struct TextCard {
    std::string title;
    std::optional<std::string> subtitle;
    double duration = 2.2;
    std::string design = "classic";
    std::string accentHex = "#7C6CFF";

    bool operator==(const TextCard&) const = default;

    struct Design {
        std::string_view id;
        std::string_view name;
    };
    // The card designs in picker order.
    static const std::vector<Design>& designs();
};

struct TranscriptSegment {
    double start = 0;  // source seconds
    double end = 0;
    std::string text;
    bool operator==(const TranscriptSegment&) const = default;
};

void to_json(json::Json& j, const NarrationPlan& v);
void from_json(const json::Node& n, NarrationPlan& v);
void to_json(json::Json& j, const WebcamPlan& v);
void from_json(const json::Node& n, WebcamPlan& v);  // fills defaults for missing keys
void to_json(json::Json& j, const TextCard& v);
void from_json(const json::Node& n, TextCard& v);  // fills defaults for missing keys
void to_json(json::Json& j, const TranscriptSegment& v);
void from_json(const json::Node& n, TranscriptSegment& v);

}  // namespace mirvo
