#pragma once
// Records the webcam track into "webcam.mov": H.264 of 1280×720 in a QuickTime movie, a camera of
// another shape cropped around its centre to fill the picture (never stretched). The movie starts
// at time 0 with the first picture and runs on the pictures' arrival times. Pictures wait for the
// encoder in the master movie writer's short queue; one that finds it full is dropped.
//
// start() and stop() from one thread; pictures arrive on the camera's thread. Destroying a recorder
// that was started and not stopped stops it first, finishing the movie.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "MasterMovieWriter.h"
#include "platform/VideoSource.h"

namespace mirvo::capture {

inline constexpr int kWebcamWidth = 1280;
inline constexpr int kWebcamHeight = 720;

// "webcam.mov" made for the recorder, replacing any file there. Throws platform::MediaError.
std::unique_ptr<MasterSink> makeWebcamMovieSink(const std::filesystem::path& file);

class CameraRecorder {
  public:
    explicit CameraRecorder(std::unique_ptr<platform::VideoSource> source);
    ~CameraRecorder();
    CameraRecorder(const CameraRecorder&) = delete;
    CameraRecorder& operator=(const CameraRecorder&) = delete;

    // Deletes any file at `file`, makes the movie there and starts the camera `deviceID` (absent,
    // or a device that is not there: the default camera). When it returns, pictures are being
    // written. Errors: Error(31, "no camera") without any camera; Error(32) for a camera whose
    // pictures cannot be read; the movie's and the device's own errors otherwise. A failed start
    // leaves no file behind. Called once.
    void start(const std::filesystem::path& file, const std::optional<std::string>& deviceID);
    // Stops the camera and finishes the movie. Returns the host time (CLOCK_MONOTONIC seconds) at
    // which the first picture arrived; absent when none did or the movie could not be completed.
    // Never throws; a second call returns absent.
    std::optional<double> stop() noexcept;

    // The host time at which the first picture arrived, as soon as it has; any thread while the
    // recorder runs.
    std::optional<double> startTime() const { return m_writer ? m_writer->epoch() : std::nullopt; }

    // Pictures left out because the encoder was still busy with earlier ones, once stopped.
    std::int64_t droppedFrameCount() const { return m_droppedFrames; }

  private:
    std::unique_ptr<platform::VideoSource> m_source;
    std::unique_ptr<MasterMovieWriter> m_writer;
    bool m_sourceRunning = false;
    std::int64_t m_droppedFrames = 0;
};

}  // namespace mirvo::capture
