#include "MicRecorder.h"

#include <utility>

#include "core/Error.h"

namespace mirvo::capture {

MicRecorder::MicRecorder(std::unique_ptr<platform::AudioSource> source,
                         std::function<void(std::exception_ptr)> onWriteFailed)
    : m_source(std::move(source)), m_onWriteFailed(std::move(onWriteFailed)) {}

MicRecorder::~MicRecorder() {
    stop();
}

void MicRecorder::start(const std::filesystem::path& file,
                        const std::optional<std::string>& deviceID,
                        platform::AudioSource::ChangeHandler onChange) {
    m_track = std::make_unique<AudioTrackFile>(file, m_onWriteFailed);
    // The source starts first, to learn the microphone's own format; what it hands over before the
    // file exists is not part of the narration. The file goes again on any failure, so that the
    // bundle never holds a narration without its start time.
    try {
        platform::AudioFormat format;
        try {
            format = m_source->start(
                {platform::AudioCapture::Kind::input, deviceID.value_or("")},
                [track = m_track.get()](const platform::AudioChunk& c) {
                    track->write(c, /*createOnFirst=*/false);
                },
                std::move(onChange));
        } catch (const platform::NoAudioSource&) {
            throw Error(30, "no microphone input");
        }
        if (format.sampleRate <= 0 || format.channels <= 0) throw Error(30, "no microphone input");
        m_track->open(format.sampleRate, format.channels);
    } catch (...) {
        m_source->stop();
        m_track->discard();
        throw;
    }
}

std::optional<double> MicRecorder::stop() noexcept {
    try {
        m_source->stop();
    } catch (...) {
    }
    return m_track ? m_track->close() : std::nullopt;
}

}  // namespace mirvo::capture
