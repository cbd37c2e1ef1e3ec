#include "EncodeQueue.h"

#include <utility>

namespace mirvo {

namespace {

// The picture being encoded and two waiting keep the encoder busy while the composer works on the
// next; more would only hold more memory.
constexpr std::size_t kInFlight = 3;

}  // namespace

EncodeQueue::EncodeQueue(const std::filesystem::path& file,
                         const platform::VideoEncoderSettings& settings)
    : m_encoder(platform::VideoEncoder(file, settings)) {}

void EncodeQueue::append(platform::EncoderPicture picture, std::int64_t index) {
    m_encoder.submit(
        [picture = std::move(picture), index](platform::VideoEncoder& encoder) mutable {
            // Let go of the picture once encoded, not when the job itself is destroyed later, so
            // that its buffer returns to the pool.
            const platform::EncoderPicture held = std::move(picture);
            encoder.append(held, index);
        });
    while (m_encoder.queued() > kInFlight) m_encoder.take();
}

void EncodeQueue::finish() {
    m_encoder.submit([](platform::VideoEncoder& encoder) { encoder.finish(); });
    while (m_encoder.queued() > 0) m_encoder.take();
}

}  // namespace mirvo
