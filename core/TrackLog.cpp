#include "TrackLog.h"

#include <array>

namespace mirvo {

namespace {

constexpr std::array<std::string_view, 3> kTrackNames = {"input", "microphone", "systemAudio"};
constexpr std::array<std::string_view, 2> kKindNames = {"stopped", "switched"};

// The enum value whose stored name `node` holds; any other text fails.
template <class Enum, std::size_t N>
Enum named(const json::Node& node, const std::array<std::string_view, N>& names, const char* what) {
    const std::string text = node.asString();
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == text) return static_cast<Enum>(i);
    node.fail(std::string("unknown ") + what + " \"" + text + "\"");
}

}  // namespace

std::string_view toString(TrackChange::Track track) {
    return kTrackNames[static_cast<std::size_t>(track)];
}

std::string_view toString(TrackChange::Kind kind) {
    return kKindNames[static_cast<std::size_t>(kind)];
}

void to_json(json::Json& j, const TrackChange& c) {
    j = {{"track", toString(c.track)}, {"kind", toString(c.kind)}, {"t", c.t}};
    json::putOptional(j, "device", c.device);
}

void from_json(const json::Node& n, TrackChange& c) {
    c.track = named<TrackChange::Track>(n.at("track"), kTrackNames, "track");
    c.kind = named<TrackChange::Kind>(n.at("kind"), kKindNames, "change");
    c.t = n.get<double>("t");
    c.device = n.getOptional<std::string>("device");
}

void to_json(json::Json& j, const TrackLog& log) {
    j = json::Json::object();
    json::putOptional(j, "narrationOffset", log.narrationOffset);
    json::putOptional(j, "webcamOffset", log.webcamOffset);
    json::putOptional(j, "systemAudioOffset", log.systemAudioOffset);
    j["changes"] = log.changes;
}

void from_json(const json::Node& n, TrackLog& log) {
    log.narrationOffset = n.getOptional<double>("narrationOffset");
    log.webcamOffset = n.getOptional<double>("webcamOffset");
    log.systemAudioOffset = n.getOptional<double>("systemAudioOffset");
    log.changes = n.getOr<std::vector<TrackChange>>("changes", {});
}

}  // namespace mirvo
