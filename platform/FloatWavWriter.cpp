#include "FloatWavWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <system_error>

namespace mirvo::platform {

namespace {

// RIFF header, an 18-byte "fmt " chunk (IEEE float), the "fact" chunk that non-PCM formats carry,
// then the "data" chunk's header.
constexpr std::size_t kHeaderBytes = 12 + 8 + 18 + 8 + 4 + 8;
constexpr std::size_t kRiffSizeAt = 4;
constexpr std::size_t kFactFramesAt = 12 + 8 + 18 + 8;
constexpr std::size_t kDataSizeAt = kHeaderBytes - 4;
constexpr std::uint16_t kIeeeFloat = 3;

void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

[[noreturn]] void fail(const std::filesystem::path& file, const char* what, int error) {
    throw std::system_error(error, std::generic_category(),
                            std::string(what) + " " + file.string());
}

void writeAll(int fd, const void* data, std::size_t bytes, off_t at,
              const std::filesystem::path& file) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (bytes > 0) {
        const ssize_t n = at < 0 ? ::write(fd, p, bytes) : ::pwrite(fd, p, bytes, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(file, "write", errno);
        }
        p += n;
        bytes -= static_cast<std::size_t>(n);
        if (at >= 0) at += n;
    }
}

}  // namespace

FloatWavWriter::FloatWavWriter(const std::filesystem::path& file, int sampleRate, int channels)
    : m_file(file), m_sampleRate(sampleRate), m_channels(channels) {
    if (sampleRate <= 0 || channels <= 0) fail(file, "create", EINVAL);
    m_fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0) fail(file, "create", errno);
    std::array<std::uint8_t, kHeaderBytes> h{};
    const auto blockAlign = static_cast<std::uint32_t>(channels) * 4;
    auto tag = [&](std::size_t at, const char* t) {
        for (int i = 0; i < 4; ++i) h[at + i] = static_cast<std::uint8_t>(t[i]);
    };
    tag(0, "RIFF");
    put32(&h[kRiffSizeAt], static_cast<std::uint32_t>(kHeaderBytes - 8));
    tag(8, "WAVE");
    tag(12, "fmt ");
    put32(&h[16], 18);
    put16(&h[20], kIeeeFloat);
    put16(&h[22], static_cast<std::uint32_t>(channels));
    put32(&h[24], static_cast<std::uint32_t>(sampleRate));
    put32(&h[28], static_cast<std::uint32_t>(sampleRate) * blockAlign);
    put16(&h[32], blockAlign);
    put16(&h[34], 32);
    put16(&h[36], 0);
    tag(38, "fact");
    put32(&h[42], 4);
    put32(&h[kFactFramesAt], 0);
    tag(50, "data");
    put32(&h[kDataSizeAt], 0);
    try {
        writeAll(m_fd, h.data(), h.size(), -1, m_file);
    } catch (...) {
        ::close(m_fd);
        m_fd = -1;
        throw;
    }
}

FloatWavWriter::~FloatWavWriter() {
    try {
        close();
    } catch (...) {
    }
}

void FloatWavWriter::write(const float* interleaved, std::size_t frames) {
    if (m_fd < 0) fail(m_file, "write", EBADF);
    writeAll(m_fd, interleaved, frames * static_cast<std::size_t>(m_channels) * sizeof(float), -1,
             m_file);
    m_frames += frames;
    if (m_frames - m_framesAtPatch >= static_cast<std::uint64_t>(m_sampleRate)) patchSizes();
}

void FloatWavWriter::patchSizes() {
    // RIFF sizes are 32 bits: past 4 GB the header keeps its largest value and readers read on.
    const std::uint64_t data = m_frames * static_cast<std::uint64_t>(m_channels) * 4;
    const std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
    std::uint8_t v[4];
    put32(v, static_cast<std::uint32_t>(std::min(data + kHeaderBytes - 8, limit)));
    writeAll(m_fd, v, 4, kRiffSizeAt, m_file);
    put32(v, static_cast<std::uint32_t>(std::min(m_frames, limit)));
    writeAll(m_fd, v, 4, kFactFramesAt, m_file);
    put32(v, static_cast<std::uint32_t>(std::min(data, limit)));
    writeAll(m_fd, v, 4, kDataSizeAt, m_file);
    m_framesAtPatch = m_frames;
}

void FloatWavWriter::close() {
    if (m_fd < 0) return;
    const int fd = m_fd;
    try {
        patchSizes();
    } catch (...) {
        m_fd = -1;
        ::close(fd);
        throw;
    }
    m_fd = -1;
    if (::close(fd) != 0) fail(m_file, "close", errno);
}

}  // namespace mirvo::platform
