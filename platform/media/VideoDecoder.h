#pragma once
// Decodes the first video stream of a movie in presentation order, one frame at a time, as
// renderer pictures (QImage, Format_ARGB32_Premultiplied). Never seeks. One thread at a time.
#include <QImage>
#include <filesystem>
#include <memory>
#include <optional>

namespace mirvo::platform {

struct DecodedFrame {
    QImage image;
    double time = 0;  // presentation time, seconds of the movie's timeline
};

class VideoDecoder {
  public:
    // Throws MediaError naming the file when it cannot be opened or decoded; a file without a
    // video stream throws MediaError with code AVERROR_STREAM_NOT_FOUND; MediaStartError when the
    // stream is there but its decoder cannot start.
    explicit VideoDecoder(const std::filesystem::path& file);
    ~VideoDecoder();
    VideoDecoder(VideoDecoder&&) noexcept;
    VideoDecoder& operator=(VideoDecoder&&) noexcept;

    // The stream's stored size, before any display rotation.
    QSize size() const;
    // When the last picture of `file`'s first video stream stops showing, in the times next()
    // gives: what the file says, unless its index places pictures past the end of the file (a
    // recording cut short); read from the pictures' packets, undecoded, when the file says nothing
    // (a file never finished). Absent when no picture is stored. Throws MediaError as the
    // constructor does.
    static std::optional<double> picturesEnd(const std::filesystem::path& file);
    // Whether `file` reads as a movie to its end: it opens, the decoder of its first video stream
    // starts and gives a first picture, and no picture its index lists lies past the end of the
    // file (a file cut short). False, never an error, otherwise.
    static bool readsWhole(const std::filesystem::path& file) noexcept;
    // The next frame, or nothing at the end of the stream (a decoding error also ends it). Its
    // picture may be shared with any thread; the decoder draws into that memory again only after
    // every copy of it is gone, and a holder that paints into its copy detaches it as usual. In a
    // codec of stand-alone frames (the recording master's), a frame stored exactly like the one
    // before it comes back as the very same picture (equal cacheKey).
    std::optional<DecodedFrame> next();

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace mirvo::platform
