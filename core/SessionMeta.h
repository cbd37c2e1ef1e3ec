#pragma once
// The contents of a bundle's "meta.json": what capture knows about one recording.
#include <cstdint>
#include <optional>
#include <string>

#include "Json.h"

namespace mirvo {

struct SessionMeta {
    std::optional<std::string> appName;
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    double scaleFactor = 1;
    double nominalFPS = 60;
    double duration = 0;
    // Start of each side file on the session clock (0 = first screen frame); negative when the
    // side file started earlier. Absent when the bundle has no such file.
    std::optional<double> narrationOffset;
    std::optional<double> webcamOffset;
    std::optional<double> systemAudioOffset;
    std::optional<std::string> title;

    bool operator==(const SessionMeta&) const = default;
};

void to_json(json::Json& j, const SessionMeta& m);
void from_json(const json::Node& n, SessionMeta& m);

}  // namespace mirvo
