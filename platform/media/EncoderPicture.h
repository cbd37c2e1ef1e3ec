#pragma once
// Pictures converted for a VideoEncoder ahead of it, on whatever thread made them: the encoder's
// own pixels with the BT.709 matrix, the one conversion VideoEncoder::append(QImage) uses too. The
// encoder thread is the one thread an export or a recording cannot spread, so its conversion moves
// to the threads that compose or grab; and a picture repeated in the movie is converted once.
#include <QImage>
#include <cstddef>
#include <memory>

#include "platform/media/MediaHandles.h"

struct AVFrame;
struct SwsContext;

namespace mirvo::platform {

// The pixels of the encoder a picture is converted for.
enum class EncoderPixels {
    yuv420p,    // 8-bit 4:2:0, an H.264 movie's
    yuv422p10,  // 10-bit 4:2:2, a ProRes movie's
};

// A converted picture; shared, never changed after it is made. Null by default.
class EncoderPicture {
  public:
    EncoderPicture() = default;
    bool isNull() const { return !m_frame; }
    int width() const;
    int height() const;
    EncoderPixels pixels() const;

  private:
    friend class EncoderPictures;
    friend class VideoEncoder;
    std::shared_ptr<const AVFrame> m_frame;
};

// Makes converted pictures of one size and kind from buffers it reuses once every holder has let
// go (a fresh picture would cost the kernel a cleared page for each of its pages). Any thread,
// several at once (10-bit pictures are converted one at a time, each on swscale's slice threads).
class EncoderPictures {
  public:
    EncoderPictures(int width, int height, EncoderPixels pixels = EncoderPixels::yuv420p);
    ~EncoderPictures();
    // Copies share one pool of buffers.
    EncoderPictures(const EncoderPictures&);
    EncoderPictures& operator=(const EncoderPictures&);
    EncoderPictures(EncoderPictures&&) noexcept;
    EncoderPictures& operator=(EncoderPictures&&) noexcept;

    // `image` has the size given above (Format_ARGB32_Premultiplied or Format_RGB32; another
    // format is converted first). Throws MediaError when memory is short or the size differs.
    EncoderPicture convert(const QImage& image) const;
    // Makes the memory of up to `count` pictures, but no more than `bytes` (at least one picture),
    // ready ahead with every page touched, for conversions that must not wait for the kernel's
    // fresh pages (a recording's first grabs). Throws MediaError when memory is short.
    void reserve(int count, std::size_t bytes) const;
    // A decoded picture converted by `scaler`, which makes pictures of the size and kind given
    // above (see makeShrinkingScaler). Throws MediaError when memory is short or swscale fails.
    EncoderPicture convert(const AVFrame& decoded, SwsContext* scaler) const;

  private:
    struct Pool;
    std::shared_ptr<Pool> m_pool;

    Frame blank() const;
    static EncoderPicture shared(Frame frame);
};

// The image as one native-endian 0xAARRGGBB word a pixel, which is what AV_PIX_FMT_RGB32 names:
// itself when it is premultiplied or opaque already, else a premultiplied copy. A movie has no
// alpha: premultiplied pixels go in as they are, which shows a translucent pixel over black, as
// any player would.
QImage pixelWords(const QImage& image);

}  // namespace mirvo::platform
