#pragma once
// Records the narration into a float WAV file at the microphone's own rate and channel count, and
// tells the host time of its first captured sample. One owner; start() and stop() from one thread,
// chunks arrive on the audio source's.
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "AudioTrackFile.h"
#include "platform/AudioSource.h"

namespace mirvo::capture {

class MicRecorder {
  public:
    // `onWriteFailed` (if any) gets the first write into the file that failed, on the source's
    // thread; it must not throw. The file keeps what came before.
    explicit MicRecorder(std::unique_ptr<platform::AudioSource> source,
                         std::function<void(std::exception_ptr)> onWriteFailed = {});
    ~MicRecorder();
    MicRecorder(const MicRecorder&) = delete;
    MicRecorder& operator=(const MicRecorder&) = delete;

    // Replaces any file at `file` and records into it from the source named `deviceID` (absent,
    // or a source that is gone: the default input). Errors: Error(30, "no microphone input")
    // when there is no usable input, and the file system's or the source's own errors. A failed
    // start leaves no file behind. `onChange` (may be empty) hears of a microphone that goes away
    // during the take, on the source's thread.
    void start(const std::filesystem::path& file, const std::optional<std::string>& deviceID,
               platform::AudioSource::ChangeHandler onChange = nullptr);
    // The host time of the first sample written so far (see stop()); any thread.
    std::optional<double> startTime() const {
        return m_track ? m_track->startTime() : std::nullopt;
    }
    // Stops the source and closes the file. Returns the host time of the first sample written,
    // absent when nothing was written (a failed write keeps the time: the file keeps what came
    // before). Never throws; idempotent.
    std::optional<double> stop() noexcept;

  private:
    std::unique_ptr<platform::AudioSource> m_source;
    std::function<void(std::exception_ptr)> m_onWriteFailed;
    std::unique_ptr<AudioTrackFile> m_track;  // from start() on
};

}  // namespace mirvo::capture
