#pragma once
// The two slow reads of a recording's music file: its length and its beat. Called on pool
// threads, several at once; an implementation keeps no state between calls.
#include <filesystem>
#include <memory>

#include "planner/BeatGrid.h"

namespace mirvo::app {

class MusicAnalysis {
  public:
    virtual ~MusicAnalysis() = default;
    // The length in seconds: sample frames over the sample rate; 0 when the file cannot be read.
    virtual double duration(const std::filesystem::path& file) const = 0;
    // The beat grid of the file's samples; throws when the file cannot be read.
    virtual BeatGrid beatGrid(const std::filesystem::path& file) const = 0;
};

// Reads the file with the platform's audio decoder, whatever its encoding.
std::shared_ptr<MusicAnalysis> makeMusicAnalysis();

}  // namespace mirvo::app
