// JSON coding of the geometry and session records, and the accessibility-frame test.
#include <array>
#include <cmath>

#include "Geometry.h"
#include "InputEvent.h"
#include "Numeric.h"
#include "SessionMeta.h"

namespace mirvo {

void to_json(json::Json& j, const Vec2& v) {
    j = {{"x", v.x}, {"y", v.y}};
}

void from_json(const json::Node& n, Vec2& v) {
    v.x = n.get<double>("x");
    v.y = n.get<double>("y");
}

void to_json(json::Json& j, const Rect& r) {
    j = {{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}};
}

void from_json(const json::Node& n, Rect& r) {
    r.x = n.get<double>("x");
    r.y = n.get<double>("y");
    r.w = n.get<double>("w");
    r.h = n.get<double>("h");
}

void to_json(json::Json& j, const SessionMeta& m) {
    j = json::Json::object();
    json::putOptional(j, "appName", m.appName);
    j["pixelWidth"] = m.pixelWidth;
    j["pixelHeight"] = m.pixelHeight;
    j["scaleFactor"] = m.scaleFactor;
    j["nominalFPS"] = m.nominalFPS;
    j["duration"] = m.duration;
    json::putOptional(j, "narrationOffset", m.narrationOffset);
    json::putOptional(j, "webcamOffset", m.webcamOffset);
    json::putOptional(j, "systemAudioOffset", m.systemAudioOffset);
    json::putOptional(j, "title", m.title);
}

void from_json(const json::Node& n, SessionMeta& m) {
    m.appName = n.getOptional<std::string>("appName");
    m.pixelWidth = n.get<std::int64_t>("pixelWidth");
    m.pixelHeight = n.get<std::int64_t>("pixelHeight");
    m.scaleFactor = n.get<double>("scaleFactor");
    m.nominalFPS = n.get<double>("nominalFPS");
    m.duration = n.get<double>("duration");
    m.narrationOffset = n.getOptional<double>("narrationOffset");
    m.webcamOffset = n.getOptional<double>("webcamOffset");
    m.systemAudioOffset = n.getOptional<double>("systemAudioOffset");
    m.title = n.getOptional<std::string>("title");
}

namespace {
constexpr std::array<std::string_view, 7> kEventKindNames = {
    "click", "mouseUp", "keyDown", "scroll", "move", "dragStart", "dragEnd"};
}

std::string_view toString(EventKind kind) {
    return kEventKindNames[static_cast<std::size_t>(kind)];
}

std::optional<EventKind> eventKindFromString(std::string_view name) {
    for (std::size_t i = 0; i < kEventKindNames.size(); ++i)
        if (kEventKindNames[i] == name) return static_cast<EventKind>(i);
    return std::nullopt;
}

std::optional<Rect> AXInfo::usableFrame(const SessionMeta& meta) const {
    const double W = static_cast<double>(meta.pixelWidth);
    const double H = static_cast<double>(meta.pixelHeight);
    const Rect& f = frame;
    // Written so that any NaN makes a comparison false and the frame unusable.
    const bool usable = f.w >= 8 && f.h >= 8 && f.x >= -f.w && f.y >= -f.h && f.w <= 0.6 * W &&
                        f.h <= 0.6 * H && f.x + f.w <= 1.05 * W && f.y + f.h <= 1.05 * H;
    if (!usable) return std::nullopt;
    return frame;
}

namespace {

// Calls use(number, limit) for every number of an event that reading bounds: one list for both
// the check and the bounding, so that they cannot drift apart.
template <class Event, class Use>
void forEachBoundedNumber(Event& e, Use&& use) {
    const double c = InputEvent::kMaxCoordinate;
    use(e.t, InputEvent::kMaxTime);
    use(e.pos.x, c);
    use(e.pos.y, c);
    if (e.scroll) {
        use(e.scroll->x, c);
        use(e.scroll->y, c);
    }
    if (e.ax) {
        use(e.ax->frame.x, c);
        use(e.ax->frame.y, c);
        use(e.ax->frame.w, c);
        use(e.ax->frame.h, c);
    }
}

}  // namespace

bool InputEvent::withinBounds() const {
    bool within = true;
    forEachBoundedNumber(
        *this, [&](double v, double limit) { within = within && v >= -limit && v <= limit; });
    return within;
}

void InputEvent::bound() {
    forEachBoundedNumber(*this, [](double& v, double limit) { v = clampOr(v, -limit, limit, 0); });
}

void to_json(json::Json& j, const AXInfo& a) {
    j = {{"role", a.role}, {"frame", a.frame}};
    json::putOptional(j, "title", a.title);
}

void from_json(const json::Node& n, AXInfo& a) {
    a.role = n.get<std::string>("role");
    a.frame = n.get<Rect>("frame");
    a.title = n.getOptional<std::string>("title");
}

void to_json(json::Json& j, const InputEvent& e) {
    j = {{"t", e.t}, {"kind", toString(e.kind)}, {"pos", e.pos}};
    json::putOptional(j, "button", e.button);
    json::putOptional(j, "key", e.key);
    json::putOptional(j, "scroll", e.scroll);
    json::putOptional(j, "ax", e.ax);
}

void from_json(const json::Node& n, InputEvent& e) {
    e.t = n.get<double>("t");
    const json::Node kindNode = n.at("kind");
    const auto kind = eventKindFromString(kindNode.asString());
    if (!kind) kindNode.fail("unknown event kind \"" + kindNode.asString() + "\"");
    e.kind = *kind;
    e.pos = n.get<Vec2>("pos");
    e.button = n.getOptional<std::int64_t>("button");
    e.key = n.getOptional<std::string>("key");
    e.scroll = n.getOptional<Vec2>("scroll");
    e.ax = n.getOptional<AXInfo>("ax");
    e.bound();
}

}  // namespace mirvo
