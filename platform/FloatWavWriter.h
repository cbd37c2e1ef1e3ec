#pragma once
// Writes a WAVE file of 32-bit float samples (IEEE float format) at any rate and channel count.
// The header's sizes are brought up to date about once a second of audio and at close, so that a
// file cut short by a crash still reads back to within the last second. A file that grows past
// what a RIFF header can state (4 GB, some 3 h 6 min of 48 kHz stereo) becomes an RF64 file in
// place: its header keeps room for the 64-bit sizes from the start. One thread at a time.
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace mirvo::platform {

class FloatWavWriter {
  public:
    // The largest size a RIFF header states: the file's size less 8 bytes.
    static constexpr std::uint64_t kLargestRiffSize = 0xFFFF'FFFF;

    // Creates (or truncates) the file and writes its header. Throws std::system_error naming the
    // file when it cannot. `largestRiffSize` is for tests, which cannot write 4 GB: past it the
    // file becomes RF64.
    FloatWavWriter(const std::filesystem::path& file, int sampleRate, int channels,
                   std::uint64_t largestRiffSize = kLargestRiffSize);
    // Closes the file as close() does, quietly.
    ~FloatWavWriter();
    FloatWavWriter(const FloatWavWriter&) = delete;
    FloatWavWriter& operator=(const FloatWavWriter&) = delete;

    int sampleRate() const noexcept { return m_sampleRate; }
    int channels() const noexcept { return m_channels; }
    std::uint64_t framesWritten() const noexcept { return m_frames; }

    // Appends interleaved frames. Throws std::system_error when the write fails (the disk full).
    void write(const float* interleaved, std::size_t frames);
    // Writes the final sizes and closes the file. Throws std::system_error when that fails.
    // Idempotent.
    void close();

  private:
    void patchSizes();

    std::filesystem::path m_file;
    int m_fd = -1;
    int m_sampleRate = 0;
    int m_channels = 0;
    std::uint64_t m_frames = 0;
    std::uint64_t m_framesAtPatch = 0;
    std::uint64_t m_largestRiffSize = kLargestRiffSize;
};

}  // namespace mirvo::platform
