#pragma once
// Points and rectangles in recorded pixels: origin at the top left of the recording, y down.
#include "Json.h"

namespace mirvo {

struct Vec2 {
    double x = 0;
    double y = 0;
    bool operator==(const Vec2&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    bool operator==(const Rect&) const = default;

    Vec2 center() const { return {x + w * 0.5, y + h * 0.5}; }
    // Grows by `fraction` of the own width on the left and right and of the own height at the top
    // and bottom; a negative fraction shrinks.
    Rect insetBy(double fraction) const {
        return {x - fraction * w, y - fraction * h, w + 2 * fraction * w, h + 2 * fraction * h};
    }
};

void to_json(json::Json& j, const Vec2& v);
void from_json(const json::Node& n, Vec2& v);
void to_json(json::Json& j, const Rect& r);
void from_json(const json::Node& n, Rect& r);

}  // namespace mirvo
