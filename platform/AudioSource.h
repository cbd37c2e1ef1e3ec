#pragma once
// An audio capture device: a microphone (a source of the audio server) or what the system plays
// (the monitor of the default output). Chunks of 32-bit float interleaved samples arrive on the
// device's own thread, each stamped with the host clock of its first sample, and so do the changes
// a stream goes through on its own (its device went away, the default output changed). The real
// backend talks to the PulseAudio server; tests use FakeAudioSource.
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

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
        outputMonitor,  // what the default output plays (the new one once it changes), 48 kHz
                        // stereo; `source` is ignored
    };
    Kind kind = Kind::input;
    std::string source;
};

// What happened to a running stream without being asked.
struct AudioStreamChange {
    enum class Kind {
        ended,     // it stopped for good (its device or the server went away); no chunk follows
        switched,  // an output monitor records another output now, the new default one
    };
    Kind kind = Kind::ended;
    // ended: why; switched: the description of the output recorded from now on.
    std::string detail;
    double hostTime = 0;  // CLOCK_MONOTONIC seconds at which it was noticed
};

// Thrown by start when there is nothing to record from: no audio server, no such input at all.
class NoAudioSource : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class AudioSource {
  public:
    using ChunkHandler = std::function<void(const AudioChunk&)>;
    using ChangeHandler = std::function<void(const AudioStreamChange&)>;

    virtual ~AudioSource() = default;

    // Starts recording at the device's own rate and channel count (the output monitor's are
    // fixed) and returns that format; chunks go to onChunk and changes to onChange (may be empty)
    // until stop. A stretch the stream lost (a hole, a device suspended for a while, the switch to
    // another output) arrives as silence, so that the samples stay on the clock of their stamps.
    // An output monitor follows the default output. Throws NoAudioSource when there is nothing to
    // record from and std::runtime_error naming what failed otherwise. Once per source.
    virtual AudioFormat start(const AudioCapture& what, ChunkHandler onChunk,
                              ChangeHandler onChange) = 0;
    AudioFormat start(const AudioCapture& what, ChunkHandler onChunk) {
        return start(what, std::move(onChunk), nullptr);
    }
    // When it returns, no handler call is running and none follows. Idempotent; also after a
    // stream that ended on its own.
    virtual void stop() = 0;
};

}  // namespace mirvo::platform
