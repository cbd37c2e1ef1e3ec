#pragma once
// "overrides.json" in a recording's bundle folder: the stored form of the edit state, and the
// edit state turned into the planner's Overrides. Pure functions but the file's load; any thread.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/edit/EditState.h"
#include "core/Json.h"
#include "core/Overrides.h"

namespace mirvo::app {

// Trims and music bounds at or below this many seconds count as none.
inline constexpr double kTrimThreshold = 0.05;

// The file's record. A file without "disabledZooms" does not decode; every other key may be
// missing (or null), and absent fields are left out when written.
struct SavedOverrides {
    std::vector<double> disabledZooms;  // ascending
    std::optional<double> trimStart;
    std::optional<double> trimEnd;  // always written by this application
    std::optional<double> musicStart;
    std::optional<double> musicEnd;
    std::optional<std::vector<Overrides::ZoomEdit>> zoomEdits;  // ascending by sourceTime
    std::optional<std::vector<Overrides::AddedZoom>> addedZooms;
    std::optional<std::vector<double>> deletedZooms;  // ascending

    bool operator==(const SavedOverrides&) const = default;
};

void to_json(json::Json& j, const SavedOverrides& v);
void from_json(const json::Node& n, SavedOverrides& v);

// "overrides.json" inside a bundle folder.
std::filesystem::path overridesFile(const std::filesystem::path& bundle);

// What a save stores of the edit state: lists sorted, trims and music bounds of 0.05 s or less
// left out (trimEnd always kept), empty zoom lists left out.
SavedOverrides savedOverrides(const EditState& state);

// Applies a read file to a state that was just reset to EditState::untouched: the zoom members
// are replaced (absent lists are empty), trims and music bounds only where the file holds them.
// Of two zoom edits with the same sourceTime, as only a damaged file has, the first is kept.
void applySavedOverrides(const SavedOverrides& saved, EditState& state);

// The file's bytes for the edit state, pretty-printed with sorted keys, so equal states give
// equal bytes. None when the state holds a number JSON cannot write (a NaN zoom level).
std::optional<std::string> encodeOverridesFile(const EditState& state);

// The record of a file's text; none when the text does not decode, which ignores the whole file.
std::optional<SavedOverrides> decodeOverridesFile(std::string_view text);

// Reads and decodes a bundle's "overrides.json"; none when it is missing, unreadable or does not
// decode. A file that does not decode is moved aside to "overrides.json.bad", or to the next free
// name ("overrides.json-2.bad", ...) when an earlier one is kept there.
std::optional<SavedOverrides> loadOverridesFile(const std::filesystem::path& bundle);

// The edit state as the planner's record for a recording of `duration` source seconds: a trim
// start above 0.05 s removes [0, trimStart]; a trim end above 0.05 s and more than 0.05 s before
// the end removes [trimEnd, duration + 1], one second past the end so that nothing is left over.
Overrides currentOverrides(const EditState& state, double duration);

}  // namespace mirvo::app
