#pragma once
// The loudness outline of a sound file for the timeline's waveform: the peak of each short block
// of its samples (the mean of its channels, at the file's own rate). It is read by streaming, so
// an hour of narration never sits in memory, and kept for the next outline of the same unchanged
// file: every applied plan asks again for the same few files. Safe on any thread.
#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>

namespace mirvo {

struct SoundEnvelope {
    double blockSeconds = 0;   // the length of one block
    std::vector<float> peaks;  // the largest |sample| of each block, from the file's start

    // The largest peak of the blocks that [from, to) seconds of the file touch; 0 where the file
    // has no sound (before its start, past its end, an empty range).
    float peak(double from, double to) const;
};

// About this long a block: finer than any pixel of the lane, coarse enough that an hour's outline
// is a few megabytes.
inline constexpr double kEnvelopeBlockSeconds = 0.005;

// The outline of `file`, from the cache while the file's size and modification time are those it
// was read at. Null when `cancel` was set while reading (nothing is kept then). Throws the
// platform's MediaError when the file cannot be read.
std::shared_ptr<const SoundEnvelope> soundEnvelope(const std::filesystem::path& file,
                                                   const std::atomic<bool>* cancel = nullptr);

}  // namespace mirvo
