#pragma once
// Whole audio files decoded into memory as 32-bit float samples. Blocking; any thread.
#include <cstddef>
#include <filesystem>
#include <limits>
#include <vector>

namespace mirvo::platform {

struct DecodedAudio {
    std::vector<float> samples;  // interleaved: frame f, channel c at samples[f * channels + c]
    int channels = 0;
    double sampleRate = 0;

    std::size_t frameCount() const noexcept {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
};

// Decodes the first audio stream of any file FFmpeg reads (WAV, M4A/AAC, MP3, Ogg, FLAC, ...)
// at its own sample rate and channel count. Throws MediaError naming the file when it cannot be
// opened, holds no audio stream or does not decode; std::length_error when it holds more than
// maxFrames frames (found before the buffer grows past them); std::bad_alloc when memory runs out.
DecodedAudio decodeAudioFile(const std::filesystem::path& file,
                             std::size_t maxFrames = std::numeric_limits<std::size_t>::max());

// Opens the file as decodeAudioFile does and decodes its first samples, without reading it all:
// finds out early whether a file is sound that decodes. Throws as decodeAudioFile does.
void probeAudioFile(const std::filesystem::path& file);

// Whether a file from outside is sound: a plain audio container (MP3, Ogg, FLAC, WAV, AIFF, AAC,
// MP4/M4A, Matroska/WebM) with an audio stream whose first frame decodes and lasts longer than 0.
// Nothing but the file itself is read. A file that is no such sound answers false; throws only
// std::bad_alloc.
bool isPlayableAudioFile(const std::filesystem::path& file);

// The same, mixed down to one channel while decoding: each frame is the mean of its channels,
// and `channels` is 1. The buffer is reserved from the duration the container announces, so the
// samples are written once. Throws as decodeAudioFile does.
DecodedAudio decodeAudioFileMono(const std::filesystem::path& file,
                                 std::size_t maxFrames = std::numeric_limits<std::size_t>::max());

}  // namespace mirvo::platform
