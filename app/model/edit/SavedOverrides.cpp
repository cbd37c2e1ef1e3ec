#include "SavedOverrides.h"

#include <exception>

#include "core/FileIO.h"

namespace mirvo::app {

namespace {

std::optional<double> aboveThreshold(double value) {
    if (value > kTrimThreshold) return value;
    return std::nullopt;
}

std::vector<Overrides::ZoomEdit> editList(const std::map<double, Overrides::ZoomEdit>& edits) {
    std::vector<Overrides::ZoomEdit> list;
    list.reserve(edits.size());
    for (const auto& [key, edit] : edits) list.push_back(edit);
    return list;
}

}  // namespace

void to_json(json::Json& j, const SavedOverrides& v) {
    j = {{"disabledZooms", v.disabledZooms}};
    json::putOptional(j, "trimStart", v.trimStart);
    json::putOptional(j, "trimEnd", v.trimEnd);
    json::putOptional(j, "musicStart", v.musicStart);
    json::putOptional(j, "musicEnd", v.musicEnd);
    json::putOptional(j, "zoomEdits", v.zoomEdits);
    json::putOptional(j, "addedZooms", v.addedZooms);
    json::putOptional(j, "deletedZooms", v.deletedZooms);
}

void from_json(const json::Node& n, SavedOverrides& v) {
    v.disabledZooms = n.get<std::vector<double>>("disabledZooms");
    v.trimStart = n.getOptional<double>("trimStart");
    v.trimEnd = n.getOptional<double>("trimEnd");
    v.musicStart = n.getOptional<double>("musicStart");
    v.musicEnd = n.getOptional<double>("musicEnd");
    v.zoomEdits = n.getOptional<std::vector<Overrides::ZoomEdit>>("zoomEdits");
    v.addedZooms = n.getOptional<std::vector<Overrides::AddedZoom>>("addedZooms");
    v.deletedZooms = n.getOptional<std::vector<double>>("deletedZooms");
}

std::filesystem::path overridesFile(const std::filesystem::path& bundle) {
    return bundle / "overrides.json";
}

SavedOverrides savedOverrides(const EditState& state) {
    SavedOverrides saved;
    saved.disabledZooms.assign(state.disabledZooms.begin(), state.disabledZooms.end());
    saved.trimStart = aboveThreshold(state.trimStart);
    saved.trimEnd = state.trimEnd;
    saved.musicStart = aboveThreshold(state.musicStart);
    saved.musicEnd = aboveThreshold(state.musicEnd);
    if (!state.zoomEdits.empty()) saved.zoomEdits = editList(state.zoomEdits);
    if (!state.addedZooms.empty()) saved.addedZooms = state.addedZooms;
    if (!state.deletedZooms.empty())
        saved.deletedZooms.emplace(state.deletedZooms.begin(), state.deletedZooms.end());
    return saved;
}

void applySavedOverrides(const SavedOverrides& saved, EditState& state) {
    state.disabledZooms = {saved.disabledZooms.begin(), saved.disabledZooms.end()};
    state.zoomEdits.clear();
    if (saved.zoomEdits)
        for (const Overrides::ZoomEdit& edit : *saved.zoomEdits)
            state.zoomEdits.emplace(edit.sourceTime, edit);  // keeps the first of a duplicate key
    state.addedZooms = saved.addedZooms.value_or(std::vector<Overrides::AddedZoom>{});
    state.deletedZooms.clear();
    if (saved.deletedZooms)
        state.deletedZooms = {saved.deletedZooms->begin(), saved.deletedZooms->end()};
    if (saved.trimStart) state.trimStart = *saved.trimStart;
    if (saved.trimEnd) state.trimEnd = *saved.trimEnd;
    if (saved.musicStart) state.musicStart = *saved.musicStart;
    if (saved.musicEnd) state.musicEnd = *saved.musicEnd;
}

std::optional<std::string> encodeOverridesFile(const EditState& state) {
    try {
        return json::encode(savedOverrides(state));
    } catch (const json::EncodeError&) {
        return std::nullopt;
    }
}

std::optional<SavedOverrides> decodeOverridesFile(std::string_view text) {
    try {
        return json::decode<SavedOverrides>(text);
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
}

// Edits of a few zooms and ranges: far less than this.
constexpr std::size_t kOverridesLimit = std::size_t{16} << 20;

std::optional<SavedOverrides> loadOverridesFile(const std::filesystem::path& bundle) {
    std::string text;
    try {
        text = readBundleFile(overridesFile(bundle), kOverridesLimit);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::optional<SavedOverrides> saved = decodeOverridesFile(text);
    if (!saved) {
        // The next save writes the file whole: what the user might still mend by hand goes
        // aside first, beside any copy kept before.
        try {
            moveToFreeName(overridesFile(bundle), overridesFile(bundle) += ".bad");
        } catch (const std::exception&) {
        }
    }
    return saved;
}

Overrides currentOverrides(const EditState& state, double duration) {
    Overrides out;
    if (state.trimStart > kTrimThreshold) out.removedRanges.push_back({0, state.trimStart});
    if (state.trimEnd > kTrimThreshold && state.trimEnd < duration - kTrimThreshold)
        out.removedRanges.push_back({state.trimEnd, duration + 1});
    out.disabledZoomSourceTimes.assign(state.disabledZooms.begin(), state.disabledZooms.end());
    out.zoomEdits = editList(state.zoomEdits);
    out.addedZooms = state.addedZooms;
    out.deletedZoomSourceTimes.assign(state.deletedZooms.begin(), state.deletedZooms.end());
    return out;
}

}  // namespace mirvo::app
