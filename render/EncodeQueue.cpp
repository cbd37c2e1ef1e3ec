#include "EncodeQueue.h"

#include <string>
#include <utility>

#include "core/Error.h"
#include "platform/media/MediaError.h"

namespace mirvo {

namespace {

// Pictures waiting for the encoder. x264 takes them in bursts, a few at once after each wait for
// its own threads; this many keep it from waiting for the composers in between, at a picture of
// 3 MB each for 1080p.
constexpr std::size_t kInFlight = 8;

constexpr int kCannotStart = 3;
constexpr int kAppendRefused = 6;
constexpr int kCannotFinish = 7;

platform::VideoEncoder startEncoder(const std::filesystem::path& file,
                                    const platform::VideoEncoderSettings& settings) {
    try {
        return platform::VideoEncoder(file, settings);
    } catch (const platform::MediaStartError& e) {
        throw Error(kCannotStart,
                    "could not start writing " + file.string() + " (" + e.what() + ")");
    }
}

}  // namespace

EncodeQueue::EncodeQueue(const std::filesystem::path& file,
                         const platform::VideoEncoderSettings& settings)
    : m_encoder(startEncoder(file, settings)) {}

void EncodeQueue::append(platform::EncoderPicture picture, std::int64_t index) {
    m_encoder.submit([picture = std::move(picture),
                      index](platform::VideoEncoder& encoder) mutable {
        // Let go of the picture once encoded, not when the job itself is destroyed later, so
        // that its buffer returns to the pool.
        const platform::EncoderPicture held = std::move(picture);
        try {
            encoder.append(held, index);
        } catch (const platform::MediaError& e) {
            throw Error(kAppendRefused,
                        "could not append frame " + std::to_string(index) + " (" + e.what() + ")");
        }
    });
    while (m_encoder.queued() > kInFlight) m_encoder.take();
}

void EncodeQueue::finish() {
    m_encoder.submit([](platform::VideoEncoder& encoder) {
        try {
            encoder.finish();
        } catch (const platform::MediaError& e) {
            throw Error(kCannotFinish,
                        std::string("could not finish the movie (") + e.what() + ")");
        }
    });
    while (m_encoder.queued() > 0) m_encoder.take();
}

}  // namespace mirvo
