#pragma once
// Writes small 16-bit PCM WAV files for tests and benchmarks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>

namespace mirvo::testing {

inline std::int16_t toPcm16(float x) {
    return static_cast<std::int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
}

// What a decoder to float gives back for x after writeWav16: the 16-bit step over 32768.
inline float pcm16RoundTrip(float x) {
    return static_cast<float>(toPcm16(x)) / 32768.0f;
}

// interleaved: frame f, channel c at interleaved[f * channels + c].
inline void writeWav16(const std::filesystem::path& file, std::span<const float> interleaved,
                       int channels, int sampleRate) {
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](std::uint32_t v) {
        out.put(static_cast<char>(v & 0xff));
        out.put(static_cast<char>((v >> 8) & 0xff));
    };
    const auto dataBytes = static_cast<std::uint32_t>(interleaved.size() * 2);
    const auto blockAlign = static_cast<std::uint32_t>(channels * 2);
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // integer PCM
    u16(static_cast<std::uint32_t>(channels));
    u32(static_cast<std::uint32_t>(sampleRate));
    u32(static_cast<std::uint32_t>(sampleRate) * blockAlign);
    u16(blockAlign);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (float x : interleaved) u16(static_cast<std::uint16_t>(toPcm16(x)));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace mirvo::testing
