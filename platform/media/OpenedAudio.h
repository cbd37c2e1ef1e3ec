#pragma once
// An opened input with its first audio stream found and that stream's decoder open. Blocking; one
// thread at a time. Errors are MediaError naming the input as `quoted`.
#include <filesystem>
#include <string>

#include "MediaHandles.h"

namespace mirvo::platform {

// The containers a sound from outside may come in (FFmpeg demuxer names, comma-separated): one
// of any other kind, such as a playlist, could make FFmpeg open further addresses on its behalf.
inline constexpr const char* kAudioContainers = "aac,aiff,flac,matroska,mov,mp3,ogg,wav";

struct OpenedAudio {
    InputFormat input;
    int stream = -1;
    CodecContext decoder;

    OpenedAudio(const std::filesystem::path& file, const std::string& quoted);
    OpenedAudio(InputFormat opened, const std::string& quoted);
};

}  // namespace mirvo::platform
