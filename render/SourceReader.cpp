#include "SourceReader.h"

#include "core/Error.h"
#include "platform/media/MediaError.h"
#include "platform/media/VideoDecoder.h"

namespace mirvo {

namespace {

std::unique_ptr<platform::VideoDecoder> openVideo(const std::filesystem::path& file) {
    try {
        return std::make_unique<platform::VideoDecoder>(file);
    } catch (const platform::MediaError& e) {
        if (e.code() == platform::kStreamNotFound)
            throw Error(1, "no video track in " + file.string());
        throw;
    }
}

}  // namespace

SourceReader::SourceReader(const std::filesystem::path& file) : m_decoder(openVideo(file)) {}

SourceReader::~SourceReader() = default;
SourceReader::SourceReader(SourceReader&&) noexcept = default;
SourceReader& SourceReader::operator=(SourceReader&&) noexcept = default;

std::optional<QImage> SourceReader::frame(double t) {
    for (;;) {
        if (!m_next) {
            if (m_ended) return m_current;
            std::optional<platform::DecodedFrame> decoded = m_decoder->next();
            if (!decoded) {
                // The decoder is never asked again: the last frame stands for every later time.
                m_ended = true;
                return m_current;
            }
            m_next = std::make_unique<platform::DecodedFrame>(std::move(*decoded));
        }
        // Held back for a later time, except that the first frame also answers earlier ones.
        if (m_next->time > t && m_current) return m_current;
        m_current = std::move(m_next->image);
        m_currentTime = m_next->time;
        m_next.reset();
    }
}

QSize SourceReader::naturalSize() const {
    return m_decoder->size();
}

}  // namespace mirvo
