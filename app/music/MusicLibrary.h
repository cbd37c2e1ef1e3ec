#pragma once
// The built-in background tracks: not shipped as audio but synthesised from a few numbers per
// track the first time one is chosen, and kept as AAC files in the user's data folder. ensure()
// and generate() block for a second or more: never call them on the GUI thread
// (ensureInBackground does it for the views). No shared state besides the files on disk.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "app/model/system/QueuedResults.h"

namespace mirvo::app::MusicLibrary {

inline constexpr int kSampleRate = 44'100;
inline constexpr std::int64_t kBitRate = 192'000;
inline constexpr double kTrackSeconds = 60;

struct Track {
    QString id;                // stable; also the file name stem
    QString name;              // shown to the user
    double bpm = 120;          // beats per minute
    std::vector<double> bass;  // semitones above 55 Hz, one note per beat, repeated
    double hatEvery = 1;       // hi-hat spacing in beats

    // The track's file: dir() / "<id>.m4a".
    std::filesystem::path url() const;
    bool exists() const;
    bool operator==(const Track&) const = default;
};

// "Pulse", "Glide" and "Sprint", in this order.
const std::vector<Track>& all();

// GenericDataLocation/Mirvo/Music, created on every call when missing (a failure to create it
// is left for the write to report).
std::filesystem::path dir();

// Samples of a synthesised track before encoding, and where its hits start (sample indices), so
// that what was placed can be checked.
struct Synthesis {
    std::vector<float> left, right;
    std::vector<std::int64_t> kickStarts, hatStarts, noteStarts;
    std::int64_t noteLength = 0;  // samples per bass note
};

// The track's `seconds` of stereo sound at 44,100 Hz: kick, hi-hat and bass, then the master's
// fades and soft clipping. Deterministic: the same track gives the same samples every time.
Synthesis synthesize(const Track& track, double seconds);

// Writes the channels to an audio file (the platform's AAC writer unless a test puts another).
using Writer = std::function<void(const std::filesystem::path& file,
                                  std::span<const std::span<const float>> channels, int sampleRate,
                                  std::int64_t bitRate)>;

// Synthesises `seconds` of the track and writes them as 192 kbit/s stereo AAC (M4A) over `file`.
// The audio goes to a scratch file beside `file` and is renamed into place once complete and on
// disk, so a failed write leaves no file at all. Throws the writer's error, or
// std::filesystem_error / std::system_error for the scratch file and the rename.
void generate(const Track& track, const std::filesystem::path& file, double seconds,
              const Writer& write = {});

// The track's file, generated first (60 s) when missing. An existing file is returned as it is,
// without being opened. Throws what generate throws.
std::filesystem::path ensure(const Track& track, const Writer& write = {});

// Runs ensure on a pool thread, queued ahead of ordinary background work, and hands the file to
// `done` on the results' receiver thread; nothing when ensure failed (the failure is logged).
// `done` never runs once the results are closed.
void ensureInBackground(const Track& track, QueuedResults results,
                        std::function<void(std::optional<std::filesystem::path>)> done);

}  // namespace mirvo::app::MusicLibrary
