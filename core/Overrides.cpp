#include "Overrides.h"

#include <algorithm>
#include <cmath>

namespace mirvo {

namespace {
bool anyWithin(const std::vector<double>& times, double t, double d) {
    return std::any_of(times.begin(), times.end(), [&](double x) { return std::abs(x - t) <= d; });
}
}  // namespace

bool Overrides::isEmpty() const {
    return disabledZoomSourceTimes.empty() && removedRanges.empty() && zoomEdits.empty() &&
           addedZooms.empty() && deletedZoomSourceTimes.empty();
}

std::optional<Overrides::ZoomEdit> Overrides::edit(double t, double d) const {
    if (zoomEdits.empty()) return std::nullopt;
    const ZoomEdit* best = &zoomEdits.front();
    for (const ZoomEdit& e : zoomEdits)
        if (std::abs(e.sourceTime - t) < std::abs(best->sourceTime - t)) best = &e;
    if (std::abs(best->sourceTime - t) <= d) return *best;
    return std::nullopt;
}

bool Overrides::zoomDisabled(double t, double d) const {
    return anyWithin(disabledZoomSourceTimes, t, d);
}

bool Overrides::zoomDeleted(double t, double d) const {
    return anyWithin(deletedZoomSourceTimes, t, d);
}

void to_json(json::Json& j, const Overrides::SourceRange& v) {
    j = {{"start", v.start}, {"end", v.end}};
}
void from_json(const json::Node& n, Overrides::SourceRange& v) {
    v.start = n.get<double>("start");
    v.end = n.get<double>("end");
}

void to_json(json::Json& j, const Overrides::ZoomEdit& v) {
    j = {{"sourceTime", v.sourceTime}};
    json::putOptional(j, "newSourceTime", v.newSourceTime);
    json::putOptional(j, "hold", v.hold);
    json::putOptional(j, "level", v.level);
}
void from_json(const json::Node& n, Overrides::ZoomEdit& v) {
    v.sourceTime = n.get<double>("sourceTime");
    v.newSourceTime = n.getOptional<double>("newSourceTime");
    v.hold = n.getOptional<double>("hold");
    v.level = n.getOptional<double>("level");
}

void to_json(json::Json& j, const Overrides::AddedZoom& v) {
    j = {{"id", v.id}, {"sourceTime", v.sourceTime}, {"hold", v.hold}, {"level", v.level}};
}
void from_json(const json::Node& n, Overrides::AddedZoom& v) {
    v.id = n.get<double>("id");
    v.sourceTime = n.get<double>("sourceTime");
    v.hold = n.get<double>("hold");
    v.level = n.get<double>("level");
}

void to_json(json::Json& j, const Overrides& v) {
    j = {{"disabledZoomSourceTimes", v.disabledZoomSourceTimes},
         {"removedRanges", v.removedRanges},
         {"zoomEdits", v.zoomEdits},
         {"addedZooms", v.addedZooms},
         {"deletedZoomSourceTimes", v.deletedZoomSourceTimes}};
}
void from_json(const json::Node& n, Overrides& v) {
    v.disabledZoomSourceTimes = n.getOr("disabledZoomSourceTimes", std::vector<double>{});
    v.removedRanges = n.getOr("removedRanges", std::vector<Overrides::SourceRange>{});
    v.zoomEdits = n.getOr("zoomEdits", std::vector<Overrides::ZoomEdit>{});
    v.addedZooms = n.getOr("addedZooms", std::vector<Overrides::AddedZoom>{});
    v.deletedZoomSourceTimes = n.getOr("deletedZoomSourceTimes", std::vector<double>{});
}

}  // namespace mirvo
