#pragma once
// Decodes the video of one movie in order and answers "which frame shows at time t" for
// non-decreasing times, holding one decoded frame back; never seeks. Decoding runs a few frames
// ahead on a thread of its own, so that it overlaps the caller's work; the frames handed out are
// the same. One owner, one calling thread.
#include <QImage>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/Error.h"
#include "platform/media/MediaError.h"

namespace mirvo {

namespace platform {
class VideoDecoder;
struct DecodedFrame;
}  // namespace platform

// Runs read(file) on a movie, giving the reader's own errors for one it cannot read: 1 "no video
// track in <path>", 2 when no decoder starts; other errors are passed up as they are.
template <typename Read>
auto readingVideo(const std::filesystem::path& file, Read read) {
    try {
        return read(file);
    } catch (const platform::MediaStartError& e) {
        throw Error(2, "could not start reading " + file.string() + " (" + e.what() + ")");
    } catch (const platform::MediaError& e) {
        if (e.streamNotFound()) throw Error(1, "no video track in " + file.string());
        throw;
    }
}

class SourceReader {
public:
    // Fails with mirvo::Error(1, "no video track in <path>") for a movie without video, with
    // mirvo::Error(2) when its video cannot be decoded (no decoder starts for it), and with the
    // platform's error when the file cannot be opened or read.
    explicit SourceReader(const std::filesystem::path& file);
    ~SourceReader();
    SourceReader(SourceReader&&) noexcept;
    SourceReader& operator=(SourceReader&&) noexcept;

    // The newest frame whose time is not after t (the first frame for earlier times, the last
    // one past the end); absent when the movie gave no frame. An earlier t than before returns
    // the frame already held. Never fails: a decoding problem ends the stream.
    std::optional<QImage> frame(double t);

    QSize naturalSize() const;

private:
    class Prefetch;
    QSize m_size;
    std::unique_ptr<Prefetch> m_decoder;
    std::optional<QImage> m_current;
    std::unique_ptr<platform::DecodedFrame> m_next;  // read ahead, later than every asked time
};

}  // namespace mirvo
