#pragma once
// One side track's float WAV file as chunks of captured audio arrive: the host time of the first
// chunk written, and the first write that failed. Shared by the microphone and the system-audio
// recorders. Thread-safe: chunks arrive on the audio source's thread, the rest comes from the
// recorder's owner.
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/AudioSource.h"
#include "platform/FloatWavWriter.h"

namespace mirvo::capture {

class AudioTrackFile {
  public:
    // Deletes any file at `file`; none is made until open() or the first chunk. `onFailed` (if
    // any) gets the first failed write, on the thread that wrote; it must not throw.
    explicit AudioTrackFile(std::filesystem::path file,
                            std::function<void(std::exception_ptr)> onFailed = {});

    // Creates the file in this format now. Throws the file system's errors.
    void open(int sampleRate, int channels);
    // Writes a chunk of the file's format (others are not this track's and are skipped). Without a
    // file, `createOnFirst` makes it in the chunk's format, else the chunk is skipped. A failed
    // write marks the track failed, and nothing more is written: the file keeps what came before.
    void write(const platform::AudioChunk& chunk, bool createOnFirst) noexcept;
    // The first written chunk's host time so far, also after a failed write (the file keeps what
    // came before); absent before it.
    std::optional<double> startTime() const;
    // Closes the file. Returns the first written chunk's host time, also after a failed write;
    // absent when nothing was written. Idempotent.
    std::optional<double> close() noexcept;
    // Closes and deletes the file: a track that failed to start leaves nothing behind.
    void discard() noexcept;

  private:
    std::filesystem::path m_url;
    std::function<void(std::exception_ptr)> m_onFailed;
    mutable std::mutex m_lock;
    std::unique_ptr<platform::FloatWavWriter> m_file;  // guarded
    std::optional<double> m_startHostSeconds;          // guarded
    bool m_failed = false;                             // guarded
};

}  // namespace mirvo::capture
