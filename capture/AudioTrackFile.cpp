#include "AudioTrackFile.h"

#include <system_error>

namespace mirvo::capture {

AudioTrackFile::AudioTrackFile(std::filesystem::path file,
                               std::function<void(std::exception_ptr)> onFailed)
    : m_url(std::move(file)), m_onFailed(std::move(onFailed)) {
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
    std::exception_ptr error;
    {
        std::lock_guard lock(m_lock);
        if (m_failed) return;
        try {
            if (!m_file) {
                if (!createOnFirst) return;
                m_file = std::make_unique<platform::FloatWavWriter>(m_url, chunk.sampleRate,
                                                                    chunk.channels);
            }
            // A stream's format is fixed when it starts; a chunk of another is not this track's.
            if (chunk.sampleRate != m_file->sampleRate() || chunk.channels != m_file->channels())
                return;
            m_file->write(chunk.samples, chunk.frames);
            // Only once written: a track whose first write failed holds no sound to lay out.
            if (!m_startHostSeconds) m_startHostSeconds = chunk.hostTime;
        } catch (const std::exception&) {
            m_failed = true;
            error = std::current_exception();
        }
    }
    if (error && m_onFailed) m_onFailed(error);
}

std::optional<double> AudioTrackFile::startTime() const {
    std::lock_guard lock(m_lock);
    return m_startHostSeconds;
}

std::optional<double> AudioTrackFile::close() noexcept {
    std::lock_guard lock(m_lock);
    if (m_file) {
        try {
            m_file->close();
        } catch (const std::exception&) {
            // The file stays as far as it was written, its header as it was last brought up to
            // date.
            m_failed = true;
        }
        m_file.reset();
    }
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
