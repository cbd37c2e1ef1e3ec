#pragma once
// Cached analyses of a recording: "framing.json" (a JSON array of FramingHint) and
// "semantics.json" (one SemanticNotes), plus the chapter titles an edit plan shows.
#include <optional>
#include <string>
#include <vector>

#include "Geometry.h"
#include "Json.h"

namespace mirvo {

// The user-interface element found in the recorded frame at one click.
struct FramingHint {
    double sourceTime = 0;
    Rect rect;
    bool operator==(const FramingHint&) const = default;
};

struct SemanticNotes {
    struct Chapter {
        double sourceTime = 0;
        std::string title;
        bool operator==(const Chapter&) const = default;
    };
    std::optional<double> heroSourceTime;
    std::vector<Chapter> chapters;
    bool operator==(const SemanticNotes&) const = default;
};

struct ChapterMarker {
    double tOut = 0;
    std::string title;
    bool operator==(const ChapterMarker&) const = default;
};

void to_json(json::Json& j, const FramingHint& v);
void from_json(const json::Node& n, FramingHint& v);
void to_json(json::Json& j, const SemanticNotes::Chapter& v);
void from_json(const json::Node& n, SemanticNotes::Chapter& v);
void to_json(json::Json& j, const SemanticNotes& v);
void from_json(const json::Node& n, SemanticNotes& v);
void to_json(json::Json& j, const ChapterMarker& v);
void from_json(const json::Node& n, ChapterMarker& v);

}  // namespace mirvo
