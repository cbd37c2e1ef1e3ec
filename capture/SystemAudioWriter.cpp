#include "SystemAudioWriter.h"

namespace mirvo::capture {

SystemAudioWriter::SystemAudioWriter(std::filesystem::path file,
                                     std::function<void(std::exception_ptr)> onWriteFailed)
    : m_track(std::move(file), std::move(onWriteFailed)) {}

SystemAudioWriter::~SystemAudioWriter() {
    stop();
}

void SystemAudioWriter::start(std::unique_ptr<platform::AudioSource> source,
                              platform::AudioSource::ChangeHandler onChange) {
    m_source = std::move(source);
    try {
        m_source->start(
            {platform::AudioCapture::Kind::outputMonitor, {}},
            [this](const platform::AudioChunk& c) { append(c); }, std::move(onChange));
    } catch (...) {
        m_source->stop();
        m_source.reset();
        m_track.discard();
        throw;
    }
}

void SystemAudioWriter::append(const platform::AudioChunk& chunk) noexcept {
    m_track.write(chunk, /*createOnFirst=*/true);
}

std::optional<double> SystemAudioWriter::stop() noexcept {
    if (m_source) {
        try {
            m_source->stop();
        } catch (...) {
        }
    }
    return m_track.close();
}

}  // namespace mirvo::capture
