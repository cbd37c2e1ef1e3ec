#include "SourceReader.h"

#include <exception>

#include "core/Error.h"
#include "platform/media/MediaError.h"
#include "platform/media/VideoDecoder.h"
#include "render/OrderedWorkers.h"

namespace mirvo {

namespace {

platform::VideoDecoder openVideo(const std::filesystem::path& file) {
    return readingVideo(file,
                        [](const std::filesystem::path& f) { return platform::VideoDecoder(f); });
}

}  // namespace

// The decoder on a thread of its own, a few frames ahead of the caller.
class SourceReader::Prefetch {
  public:
    explicit Prefetch(platform::VideoDecoder decoder) : m_decoding(std::move(decoder)) {
        for (int k = 0; k < kAhead; ++k) decodeOneMore();
    }

    // The next frame in order, or nothing once the stream has ended.
    std::optional<platform::DecodedFrame> next() {
        if (m_ended) return std::nullopt;
        std::optional<platform::DecodedFrame> frame;
        try {
            frame = m_decoding.take();
        } catch (const std::exception&) {
            // Out of memory for a picture ends the stream like a decoding error does.
        }
        if (!frame) {
            m_ended = true;
            return std::nullopt;
        }
        decodeOneMore();
        return frame;
    }

  private:
    static constexpr int kAhead = 3;

    void decodeOneMore() {
        m_decoding.submit([](platform::VideoDecoder& decoder) { return decoder.next(); });
    }

    OrderedWorkers<platform::VideoDecoder, std::optional<platform::DecodedFrame>> m_decoding;
    bool m_ended = false;
};

SourceReader::SourceReader(const std::filesystem::path& file) {
    platform::VideoDecoder decoder = openVideo(file);
    m_size = decoder.size();
    m_decoder = std::make_unique<Prefetch>(std::move(decoder));
}

SourceReader::~SourceReader() = default;
SourceReader::SourceReader(SourceReader&&) noexcept = default;
SourceReader& SourceReader::operator=(SourceReader&&) noexcept = default;

std::optional<QImage> SourceReader::frame(double t) {
    for (;;) {
        if (!m_next) {
            // Once the stream has ended the prefetch answers at once with nothing: the last
            // frame stands for every later time.
            std::optional<platform::DecodedFrame> decoded = m_decoder->next();
            if (!decoded) return m_current;
            m_next = std::make_unique<platform::DecodedFrame>(std::move(*decoded));
        }
        // Held back for a later time, except that the first frame also answers earlier ones.
        if (m_next->time > t && m_current) return m_current;
        m_current = std::move(m_next->image);
        m_next.reset();
    }
}

QSize SourceReader::naturalSize() const {
    return m_size;
}

}  // namespace mirvo
