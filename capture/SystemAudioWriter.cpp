#include "SystemAudioWriter.h"

#include <system_error>

namespace mirvo::capture {

SystemAudioWriter::SystemAudioWriter(std::filesystem::path file) : m_url(std::move(file)) {
    std::error_code ignored;
    std::filesystem::remove(m_url, ignored);
}

SystemAudioWriter::~SystemAudioWriter() {
    stop();
}

void SystemAudioWriter::start(std::unique_ptr<platform::AudioSource> source) {
    m_source = std::move(source);
    try {
        m_source->start({platform::AudioCapture::Kind::outputMonitor, {}},
                        [this](const platform::AudioChunk& c) { append(c); });
    } catch (...) {
        m_source->stop();
        m_source.reset();
        {
            std::lock_guard lock(m_lock);
            m_file.reset();
            m_startHostSeconds.reset();
        }
        std::error_code ignored;
        std::filesystem::remove(m_url, ignored);
        throw;
    }
}

void SystemAudioWriter::append(const platform::AudioChunk& chunk) noexcept {
    if (chunk.frames < 1 || chunk.channels < 1 || chunk.sampleRate < 1) return;
    std::lock_guard lock(m_lock);
    if (m_failed) return;
    try {
        if (!m_file) {
            m_file =
                std::make_unique<platform::FloatWavWriter>(m_url, chunk.sampleRate, chunk.channels);
            m_startHostSeconds = chunk.hostTime;
        }
        // The monitor's format is fixed when the stream starts; a chunk of another is not ours.
        if (chunk.sampleRate != m_file->sampleRate() || chunk.channels != m_file->channels())
            return;
        m_file->write(chunk.samples, chunk.frames);
    } catch (const std::exception&) {
        m_failed = true;
    }
}

std::optional<double> SystemAudioWriter::stop() noexcept {
    if (m_source) {
        try {
            m_source->stop();
        } catch (...) {
        }
    }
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

}  // namespace mirvo::capture
