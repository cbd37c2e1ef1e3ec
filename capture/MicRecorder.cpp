#include "MicRecorder.h"

#include <system_error>

#include "core/Error.h"

namespace mirvo::capture {

MicRecorder::MicRecorder(std::unique_ptr<platform::AudioSource> source)
    : m_source(std::move(source)) {}

MicRecorder::~MicRecorder() {
    stop();
}

void MicRecorder::start(const std::filesystem::path& file,
                        const std::optional<std::string>& deviceID) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    // The file is made before the first chunk can land and removed again on any failure, so that
    // the bundle never holds a narration without its start time.
    try {
        platform::AudioFormat format;
        {
            std::lock_guard lock(m_lock);
            m_file.reset();
        }
        try {
            format = m_source->start({platform::AudioCapture::Kind::input, deviceID.value_or("")},
                                     [this](const platform::AudioChunk& c) { onChunk(c); });
        } catch (const platform::NoAudioSource&) {
            throw Error(30, "no microphone input");
        }
        if (format.sampleRate <= 0 || format.channels <= 0) throw Error(30, "no microphone input");
        auto writer =
            std::make_unique<platform::FloatWavWriter>(file, format.sampleRate, format.channels);
        std::lock_guard lock(m_lock);
        m_file = std::move(writer);
    } catch (...) {
        m_source->stop();
        {
            std::lock_guard lock(m_lock);
            m_file.reset();
        }
        std::filesystem::remove(file, ignored);
        throw;
    }
}

void MicRecorder::onChunk(const platform::AudioChunk& chunk) {
    std::lock_guard lock(m_lock);
    // Chunks before the file exists (the source just started) are not part of the narration.
    if (!m_file) return;
    if (chunk.sampleRate != m_file->sampleRate() || chunk.channels != m_file->channels()) return;
    if (!m_startHostSeconds) m_startHostSeconds = chunk.hostTime;
    try {
        m_file->write(chunk.samples, chunk.frames);
    } catch (const std::exception&) {
        m_failed = true;
    }
}

std::optional<double> MicRecorder::stop() noexcept {
    try {
        m_source->stop();
    } catch (...) {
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
