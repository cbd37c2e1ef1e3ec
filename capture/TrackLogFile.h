#pragma once
// Keeps a take's "tracks.json" (core/TrackLog.h) as the take goes: each side track's offset once
// its first sample and the first frame are known, and every change a track goes through. The file
// is replaced whole on each write, so a crash leaves the last complete one for the recovery.
//
// note() from any thread; update() from one thread at a time (the session's poll, then its stop).
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/TrackLog.h"

namespace mirvo::capture {

class TrackLogFile {
  public:
    // Removes any file at `file` (an earlier take's); none is made until there is something to
    // keep.
    explicit TrackLogFile(std::filesystem::path file);
    TrackLogFile(const TrackLogFile&) = delete;
    TrackLogFile& operator=(const TrackLogFile&) = delete;

    // The track changed at `hostTime`; kept by the next update().
    void note(TrackChange::Track track, TrackChange::Kind kind, double hostTime,
              std::optional<std::string> device = std::nullopt);

    struct Offsets {
        std::optional<double> narration, webcam, systemAudio;  // session clock
    };
    // Writes the file when what it would hold differs from the last write, the changes put on the
    // session clock of `epoch` (host seconds of the first frame). A write that fails is tried
    // again by the next update. Never throws.
    void update(double epoch, const Offsets& offsets) noexcept;

  private:
    std::filesystem::path m_file;
    mutable std::mutex m_mutex;
    std::vector<TrackChange> m_changes;  // guarded; `t` in host seconds
    TrackLog m_written;                  // the update thread's own
};

}  // namespace mirvo::capture
