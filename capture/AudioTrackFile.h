#pragma once
// One side track's float WAV file as chunks of captured audio arrive: the host time of the first
// chunk written, and whether any write failed. Shared by the microphone and the system-audio
// recorders. Thread-safe: chunks arrive on the audio source's thread, the rest comes from the
// recorder's owner.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/AudioSource.h"
#include "platform/FloatWavWriter.h"

namespace mirvo::capture {

class AudioTrackFile {
  public:
    // Deletes any file at `file`; none is made until open() or the first chunk.
    explicit AudioTrackFile(std::filesystem::path file);

    // Creates the file in this format now. Throws the file system's errors.
    void open(int sampleRate, int channels);
    // Writes a chunk of the file's format (others are not this track's and are skipped). Without a
    // file, `createOnFirst` makes it in the chunk's format, else the chunk is skipped. A failed
    // write marks the track failed, and nothing more is written: it will not be kept.
    void write(const platform::AudioChunk& chunk, bool createOnFirst) noexcept;
    // The first written chunk's host time so far; absent before it and once a write failed.
    std::optional<double> startTime() const;
    // Closes the file. Returns the first written chunk's host time; absent when nothing was
    // written or a write failed. Idempotent.
    std::optional<double> close() noexcept;
    // Closes and deletes the file: a track that failed to start leaves nothing behind.
    void discard() noexcept;

  private:
    std::filesystem::path m_url;
    mutable std::mutex m_lock;
    std::unique_ptr<platform::FloatWavWriter> m_file;  // guarded
    std::optional<double> m_startHostSeconds;          // guarded
    bool m_failed = false;                             // guarded
};

}  // namespace mirvo::capture
