#pragma once
// The user's corrections to the automatic edit, as the planner and the preview's zoom lane apply
// them. Automatic zooms are known by the source time of their moment, so every query is a
// nearest-time question under a caller's tolerance. A NaN time or tolerance finds nothing.
#include <optional>
#include <vector>

#include "Json.h"

namespace mirvo {

struct Overrides {
    struct SourceRange {
        double start = 0;
        double end = 0;
        bool operator==(const SourceRange&) const = default;
    };
    struct ZoomEdit {
        double sourceTime = 0;  // identifies the automatic zoom
        std::optional<double> newSourceTime;
        std::optional<double> hold;
        std::optional<double> level;
        bool operator==(const ZoomEdit&) const = default;
    };
    struct AddedZoom {
        double id = 0;
        double sourceTime = 0;
        double hold = 0;
        double level = 0;
        bool operator==(const AddedZoom&) const = default;
    };

    std::vector<double> disabledZoomSourceTimes;
    std::vector<SourceRange> removedRanges;
    std::vector<ZoomEdit> zoomEdits;
    std::vector<AddedZoom> addedZooms;
    std::vector<double> deletedZoomSourceTimes;

    bool operator==(const Overrides&) const = default;

    bool isEmpty() const;
    // Each look-up passes over the whole list; OverrideIndex answers alike for many look-ups.
    // The nearest edit (the earliest of equally near ones) when it lies within the tolerance.
    std::optional<ZoomEdit> edit(double near, double tolerance) const;
    bool zoomDisabled(double near, double tolerance) const;
    bool zoomDeleted(double near, double tolerance) const;
};

void to_json(json::Json& j, const Overrides::SourceRange& v);
void from_json(const json::Node& n, Overrides::SourceRange& v);
void to_json(json::Json& j, const Overrides::ZoomEdit& v);
void from_json(const json::Node& n, Overrides::ZoomEdit& v);
void to_json(json::Json& j, const Overrides::AddedZoom& v);
void from_json(const json::Node& n, Overrides::AddedZoom& v);
// Writes all five lists; a missing list reads as empty.
void to_json(json::Json& j, const Overrides& v);
void from_json(const json::Node& n, Overrides& v);

}  // namespace mirvo
