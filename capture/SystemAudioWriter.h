#pragma once
// Writes what the system plays into a float WAV file, created from the format of the first chunk
// that arrives, and tells that chunk's host time. It never throws while recording: a failed write
// ends the writing, keeps what came before and goes to the failure handler. One owner; chunks
// arrive on the audio source's thread, everything else from the owner's.
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "AudioTrackFile.h"
#include "platform/AudioSource.h"

namespace mirvo::capture {

class SystemAudioWriter {
  public:
    // Deletes any file at `file`; none is made until the first chunk. `onWriteFailed` (if any)
    // gets the first failed write (the creation of the file included), on the source's thread; it
    // must not throw.
    explicit SystemAudioWriter(std::filesystem::path file,
                               std::function<void(std::exception_ptr)> onWriteFailed = {});
    ~SystemAudioWriter();
    SystemAudioWriter(const SystemAudioWriter&) = delete;
    SystemAudioWriter& operator=(const SystemAudioWriter&) = delete;

    // Records the default output's monitor from `source`, which the writer keeps until stop.
    // Throws the source's errors (platform::NoAudioSource without an output); the file a failed
    // start may have begun is removed. `onChange` (may be empty) hears, on the source's thread, of
    // a switch to a new default output and of a stream that ends.
    void start(std::unique_ptr<platform::AudioSource> source,
               platform::AudioSource::ChangeHandler onChange = nullptr);
    // Writes one chunk; the first creates the file and fixes the start time.
    void append(const platform::AudioChunk& chunk) noexcept;
    // The first chunk's host time so far (see stop()); any thread.
    std::optional<double> startTime() const { return m_track.startTime(); }
    // Stops the source (if any) and closes the file. Returns the first chunk's host time, absent
    // when none was written. Idempotent.
    std::optional<double> stop() noexcept;

  private:
    AudioTrackFile m_track;
    std::unique_ptr<platform::AudioSource> m_source;
};

}  // namespace mirvo::capture
