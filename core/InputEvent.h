#pragma once
// One line of a bundle's "events.jsonl": a click, key, scroll or pointer sample.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Geometry.h"
#include "Json.h"

namespace mirvo {

struct SessionMeta;

enum class EventKind { click, mouseUp, keyDown, scroll, move, dragStart, dragEnd };

std::string_view toString(EventKind kind);
std::optional<EventKind> eventKindFromString(std::string_view name);

// The accessibility element under a click.
struct AXInfo {
    std::string role;
    Rect frame;  // recorded pixels, top-left origin
    std::optional<std::string> title;

    bool operator==(const AXInfo&) const = default;

    // The frame when it is plausible enough to steer the camera: at least 8 px each way, not wholly
    // left of or above the recording, at most 60 % of its size, ending at most 5 % past its right
    // and bottom edges. Absent otherwise (also for NaN coordinates).
    std::optional<Rect> usableFrame(const SessionMeta& meta) const;
};

struct InputEvent {
    double t = 0;  // seconds on the session clock
    EventKind kind = EventKind::move;
    Vec2 pos;
    std::optional<std::int64_t> button;  // 0 primary, 1 secondary
    std::optional<std::string> key;      // key label with modifiers
    std::optional<Vec2> scroll;
    std::optional<AXInfo> ax;

    bool operator==(const InputEvent&) const = default;

    // Every number of an event lies within these bounds once read: sums and differences of them
    // stay finite wherever they are used. No screen and no recording comes near them.
    static constexpr double kMaxCoordinate = 1e6;  // recorded pixels, either sign
    static constexpr double kMaxTime = 86400;      // seconds (a day), either sign

    bool withinBounds() const;
    // Brings each number within the bounds; NaN becomes 0.
    void bound();
};

void to_json(json::Json& j, const AXInfo& a);
void from_json(const json::Node& n, AXInfo& a);
void to_json(json::Json& j, const InputEvent& e);
void from_json(const json::Node& n, InputEvent& e);  // the event read is bound()

}  // namespace mirvo
