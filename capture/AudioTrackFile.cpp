#include "AudioTrackFile.h"

#include <system_error>

namespace mirvo::capture {

AudioTrackFile::AudioTrackFile(std::filesystem::path file) : m_url(std::move(file)) {
    std::error_code ignored;
    std::filesystem::remove(m_url, ignored);
}

void AudioTrackFile::open(int sampleRate, int channels) {
    auto writer = std::make_unique<platform::FloatWavWriter>(m_url, sampleRate, channels);
    std::lock_guard lock(m_lock);
    m_file = std::move(writer);
}

void AudioTrackFile::write(const platform::AudioChunk& chunk, bool createOnFirst) noexcept {
    if (chunk.frames < 1 || chunk.channels < 1 || chunk.sampleRate < 1) return;
    std::lock_guard lock(m_lock);
    if (m_failed) return;
    try {
        if (!m_file) {
            if (!createOnFirst) return;
            m_file =
                std::make_unique<platform::FloatWavWriter>(m_url, chunk.sampleRate, chunk.channels);
        }
        // A stream's format is fixed when it starts; a chunk of another is not this track's.
        if (chunk.sampleRate != m_file->sampleRate() || chunk.channels != m_file->channels())
            return;
        if (!m_startHostSeconds) m_startHostSeconds = chunk.hostTime;
        m_file->write(chunk.samples, chunk.frames);
    } catch (const std::exception&) {
        m_failed = true;
    }
}

std::optional<double> AudioTrackFile::startTime() const {
    std::lock_guard lock(m_lock);
    if (m_failed) return std::nullopt;
    return m_startHostSeconds;
}

std::optional<double> AudioTrackFile::close() noexcept {
    std::lock_guard lock(m_lock);
    if (m_file) {
        try {
            m_file->close();
        } catch (const std::exception&) {
            m_failed = true;
        }
        m_file.reset();
    }
    if (m_failed) return std::nullopt;
    return m_startHostSeconds;
}

void AudioTrackFile::discard() noexcept {
    {
        std::lock_guard lock(m_lock);
        m_file.reset();
        m_startHostSeconds.reset();
    }
    std::error_code ignored;
    std::filesystem::remove(m_url, ignored);
}

}  // namespace mirvo::capture
