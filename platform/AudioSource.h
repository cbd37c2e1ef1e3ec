#pragma once
// An audio capture device: a microphone (a source of the audio server) or what the system plays
// (the monitor of the default output). Chunks of 32-bit float interleaved samples arrive on the
// device's own thread, each stamped with the host clock of its first sample. The real backend
// talks to the PulseAudio server; tests use FakeAudioSource.
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

namespace mirvo::platform {

// One captured chunk. Valid during the handler call only.
struct AudioChunk {
    const float* samples = nullptr;  // interleaved: frame f, channel c at samples[f * channels + c]
    std::size_t frames = 0;
    int channels = 0;
    int sampleRate = 0;
    double hostTime = 0;  // CLOCK_MONOTONIC seconds at which the first sample was captured
};

// The format of a started stream's chunks.
struct AudioFormat {
    int sampleRate = 0;
    int channels = 0;
    bool operator==(const AudioFormat&) const = default;
};

// What to record.
struct AudioCapture {
    enum class Kind {
        input,          // a source: `source` names it; empty or unknown means the default one
        outputMonitor,  // what the default output plays, 48 kHz stereo; `source` is ignored
    };
    Kind kind = Kind::input;
    std::string source;
};

// Thrown by start when there is nothing to record from: no audio server, no such input at all.
class NoAudioSource : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class AudioSource {
  public:
    using ChunkHandler = std::function<void(const AudioChunk&)>;

    virtual ~AudioSource() = default;

    // Starts recording at the device's own rate and channel count (the output monitor's are
    // fixed) and returns that format; chunks go to onChunk until stop. Throws NoAudioSource when
    // there is nothing to record from and std::runtime_error naming what failed otherwise. Once per
    // source.
    virtual AudioFormat start(const AudioCapture& what, ChunkHandler onChunk) = 0;
    // When it returns, no handler call is running and none follows. Idempotent; also after a
    // stream that ended on its own.
    virtual void stop() = 0;
};

}  // namespace mirvo::platform
