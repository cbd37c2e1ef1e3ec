#pragma once
// Writes audio held in memory as an AAC file. Blocking; any thread.
#include <cstdint>
#include <filesystem>
#include <span>

namespace mirvo::platform {

// Encodes `channels` (one list of float samples per channel, all of one length, nominally −1…1)
// with FFmpeg's native AAC encoder at `sampleRate` and `bitRate` bits per second into an M4A file
// (MPEG-4 audio), replacing any file there. Throws MediaError naming the file; an unfinished
// file may stay behind.
void writeAacFile(const std::filesystem::path& file,
                  std::span<const std::span<const float>> channels, int sampleRate,
                  std::int64_t bitRate);

}  // namespace mirvo::platform
