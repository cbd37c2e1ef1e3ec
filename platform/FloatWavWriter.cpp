#include "FloatWavWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

namespace mirvo::platform {

namespace {

// RIFF header; a "JUNK" chunk that readers skip, as large as the "ds64" chunk of an RF64 file,
// which it becomes when the file outgrows RIFF's 32-bit sizes (readers look for "ds64" right
// after the RIFF header); an 18-byte "fmt " chunk (IEEE float); the "fact" chunk that non-PCM
// formats carry; then the "data" chunk's header.
constexpr std::size_t kDs64Bytes = 28;  // RIFF size, data size, frames, an empty table
constexpr std::size_t kJunkAt = 12;
constexpr std::size_t kFmtAt = kJunkAt + 8 + kDs64Bytes;
constexpr std::size_t kFactAt = kFmtAt + 8 + 18;
constexpr std::size_t kDataAt = kFactAt + 8 + 4;
constexpr std::size_t kHeaderBytes = kDataAt + 8;
constexpr std::size_t kRiffSizeAt = 4;
constexpr std::size_t kFactFramesAt = kFactAt + 8;
constexpr std::size_t kDataSizeAt = kDataAt + 4;
constexpr std::uint16_t kIeeeFloat = 3;
// An RF64 file's 32-bit sizes: "see the ds64 chunk".
constexpr std::uint32_t kSizeInDs64 = 0xFFFF'FFFF;

void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void tag(std::uint8_t* p, const char* t) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(t[i]);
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

FloatWavWriter::FloatWavWriter(const std::filesystem::path& file, int sampleRate, int channels,
                               std::uint64_t largestRiffSize)
    : m_file(file),
      m_sampleRate(sampleRate),
      m_channels(channels),
      m_largestRiffSize(std::min(largestRiffSize, kLargestRiffSize)) {
    if (sampleRate <= 0 || channels <= 0) fail(file, "create", EINVAL);
    m_fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0) fail(file, "create", errno);
    std::array<std::uint8_t, kHeaderBytes> h{};
    const auto blockAlign = static_cast<std::uint32_t>(channels) * 4;
    tag(&h[0], "RIFF");
    put32(&h[kRiffSizeAt], static_cast<std::uint32_t>(kHeaderBytes - 8));
    tag(&h[8], "WAVE");
    tag(&h[kJunkAt], "JUNK");
    put32(&h[kJunkAt + 4], kDs64Bytes);
    tag(&h[kFmtAt], "fmt ");
    put32(&h[kFmtAt + 4], 18);
    put16(&h[kFmtAt + 8], kIeeeFloat);
    put16(&h[kFmtAt + 10], static_cast<std::uint32_t>(channels));
    put32(&h[kFmtAt + 12], static_cast<std::uint32_t>(sampleRate));
    put32(&h[kFmtAt + 16], static_cast<std::uint32_t>(sampleRate) * blockAlign);
    put16(&h[kFmtAt + 20], blockAlign);
    put16(&h[kFmtAt + 22], 32);
    put16(&h[kFmtAt + 24], 0);
    tag(&h[kFactAt], "fact");
    put32(&h[kFactAt + 4], 4);
    put32(&h[kFactFramesAt], 0);
    tag(&h[kDataAt], "data");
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
    const std::uint64_t data = m_frames * static_cast<std::uint64_t>(m_channels) * 4;
    const std::uint64_t riff = data + kHeaderBytes - 8;
    std::uint8_t v[4];
    if (riff <= m_largestRiffSize) {
        put32(v, static_cast<std::uint32_t>(riff));
        writeAll(m_fd, v, 4, kRiffSizeAt, m_file);
        put32(v, static_cast<std::uint32_t>(m_frames));
        writeAll(m_fd, v, 4, kFactFramesAt, m_file);
        put32(v, static_cast<std::uint32_t>(data));
        writeAll(m_fd, v, 4, kDataSizeAt, m_file);
    } else {
        // RF64: the reserved chunk takes the true sizes first, so that a file cut short midway
        // is still a RIFF file with an unknown chunk; the 32-bit sizes then point at it.
        std::array<std::uint8_t, 8 + kDs64Bytes> ds64{};
        tag(&ds64[0], "ds64");
        put32(&ds64[4], kDs64Bytes);
        put64(&ds64[8], riff);
        put64(&ds64[16], data);
        put64(&ds64[24], m_frames);
        writeAll(m_fd, ds64.data(), ds64.size(), kJunkAt, m_file);
        put32(v, kSizeInDs64);
        writeAll(m_fd, v, 4, kFactFramesAt, m_file);
        writeAll(m_fd, v, 4, kDataSizeAt, m_file);
        std::uint8_t header[8];
        tag(header, "RF64");
        put32(&header[4], kSizeInDs64);
        writeAll(m_fd, header, sizeof header, 0, m_file);
    }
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
