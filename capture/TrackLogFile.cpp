#include "TrackLogFile.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "core/FileIO.h"
#include "core/Json.h"

namespace mirvo::capture {

TrackLogFile::TrackLogFile(std::filesystem::path file) : m_file(std::move(file)) {
    std::error_code ignored;
    std::filesystem::remove(m_file, ignored);
}

void TrackLogFile::note(TrackChange::Track track, TrackChange::Kind kind, double hostTime,
                        std::optional<std::string> device) {
    std::lock_guard lock(m_mutex);
    m_changes.push_back({track, kind, hostTime, std::move(device)});
}

void TrackLogFile::update(double epoch, const Offsets& offsets) noexcept {
    TrackLog log;
    log.narrationOffset = offsets.narration;
    log.webcamOffset = offsets.webcam;
    log.systemAudioOffset = offsets.systemAudio;
    {
        std::lock_guard lock(m_mutex);
        log.changes = m_changes;
    }
    for (TrackChange& change : log.changes) change.t = std::max(0.0, change.t - epoch);
    if (log == m_written) return;
    try {
        replaceFile(m_file, json::encode(log));
        m_written = std::move(log);
    } catch (const std::exception&) {
        // The take goes on; the next update writes again.
    }
}

}  // namespace mirvo::capture
