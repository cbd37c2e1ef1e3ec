#pragma once
// The contents of a bundle's "tracks.json": what capture learns about the side tracks while a take
// goes on, kept on disk from the moment it is known. Each side file's start on the session clock
// (the value "meta.json" receives at the stop, which a take cut off never reaches) and every track
// that stopped or changed device before the take ended, so that the recording can say so later.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Json.h"

namespace mirvo {

struct TrackChange {
    enum class Track { input, microphone, systemAudio };
    enum class Kind {
        stopped,   // nothing more of the track was recorded after `t`
        switched,  // the track records from `device` after `t`
    };
    Track track = Track::input;
    Kind kind = Kind::stopped;
    double t = 0;                       // session clock; a change before the first frame is at 0
    std::optional<std::string> device;  // switched: the new device's description

    bool operator==(const TrackChange&) const = default;
};

struct TrackLog {
    // As in SessionMeta: seconds from the first frame to the side file's first sample.
    std::optional<double> narrationOffset;
    std::optional<double> webcamOffset;
    std::optional<double> systemAudioOffset;
    std::vector<TrackChange> changes;  // in the order they happened

    bool operator==(const TrackLog&) const = default;
};

// The stored names: "input", "microphone", "systemAudio"; "stopped", "switched".
std::string_view toString(TrackChange::Track track);
std::string_view toString(TrackChange::Kind kind);

void to_json(json::Json& j, const TrackChange& c);
void from_json(const json::Node& n, TrackChange& c);
// "changes" is always written; a file without it reads as no change.
void to_json(json::Json& j, const TrackLog& log);
void from_json(const json::Node& n, TrackLog& log);

}  // namespace mirvo
