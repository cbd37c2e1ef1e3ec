#include "EncoderPicture.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "MediaError.h"
#include "MediaHandles.h"
#include "RgbToYuv.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace mirvo::platform {

namespace {

// Rows start on 64-byte boundaries, which x264's vector loads prefer.
int alignedStride(int bytes) {
    return (bytes + 63) & ~63;
}

}  // namespace

int EncoderPicture::width() const {
    return m_frame ? m_frame->width : 0;
}

int EncoderPicture::height() const {
    return m_frame ? m_frame->height : 0;
}

EncoderPixels EncoderPicture::pixels() const {
    return m_frame && m_frame->format == AV_PIX_FMT_YUV422P10LE ? EncoderPixels::yuv422p10
                                                                : EncoderPixels::yuv420p;
}

struct EncoderPictures::Pool {
    int width, height;
    AVPixelFormat format;
    int lumaStride, chromaStride, chromaHeight;
    std::size_t lumaBytes, chromaBytes;
    AVBufferPool* buffers = nullptr;  // thread-safe; freed once the last buffer comes back
    // 10-bit pictures only: swscale's conversion, the one ProRes movies were always written with
    // (it has no fast path of ours). A scaler converts one picture at a time.
    Scaler scaler;
    std::mutex scaling;

    Pool(int w, int h, EncoderPixels pixels)
        : width(w),
          height(h),
          format(pixels == EncoderPixels::yuv422p10 ? AV_PIX_FMT_YUV422P10LE : AV_PIX_FMT_YUV420P) {
        const int sampleBytes = pixels == EncoderPixels::yuv422p10 ? 2 : 1;
        lumaStride = alignedStride(w * sampleBytes);
        chromaStride = alignedStride((w + 1) / 2 * sampleBytes);
        chromaHeight = pixels == EncoderPixels::yuv422p10 ? h : (h + 1) / 2;
        lumaBytes = std::size_t(lumaStride) * std::size_t(h);
        chromaBytes = std::size_t(chromaStride) * std::size_t(chromaHeight);
        buffers = av_buffer_pool_init(lumaBytes + 2 * chromaBytes + 64, nullptr);
        if (!buffers) throw MediaError(AVERROR(ENOMEM), "allocate pictures for the encoder");
        if (pixels == EncoderPixels::yuv422p10)
            scaler = makeScaler(w, h, AV_PIX_FMT_RGB32, format, AVCOL_SPC_BT709, false);
    }
    ~Pool() { av_buffer_pool_uninit(&buffers); }
};

EncoderPictures::EncoderPictures(int width, int height, EncoderPixels pixels)
    : m_pool(std::make_shared<Pool>(width, height, pixels)) {}

EncoderPictures::~EncoderPictures() = default;
EncoderPictures::EncoderPictures(const EncoderPictures&) = default;
EncoderPictures& EncoderPictures::operator=(const EncoderPictures&) = default;
EncoderPictures::EncoderPictures(EncoderPictures&&) noexcept = default;
EncoderPictures& EncoderPictures::operator=(EncoderPictures&&) noexcept = default;

QImage pixelWords(const QImage& image) {
    return image.format() == QImage::Format_ARGB32_Premultiplied ||
                   image.format() == QImage::Format_RGB32
               ? image
               : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A blank picture from the pool's memory, described as the pool's pixels with the BT.709 matrix at
// limited range, as every picture a VideoEncoder takes.
Frame EncoderPictures::blank() const {
    const Pool& pool = *m_pool;
    Frame frame = allocFrame();
    frame->buf[0] = av_buffer_pool_get(pool.buffers);
    if (!frame->buf[0]) throw MediaError(AVERROR(ENOMEM), "allocate a picture for the encoder");
    std::uint8_t* base = frame->buf[0]->data;
    frame->format = pool.format;
    frame->width = pool.width;
    frame->height = pool.height;
    frame->data[0] = base;
    frame->data[1] = base + pool.lumaBytes;
    frame->data[2] = base + pool.lumaBytes + pool.chromaBytes;
    frame->linesize[0] = pool.lumaStride;
    frame->linesize[1] = frame->linesize[2] = pool.chromaStride;
    frame->color_primaries = AVCOL_PRI_BT709;
    frame->color_trc = AVCOL_TRC_BT709;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
    return frame;
}

EncoderPicture EncoderPictures::shared(Frame frame) {
    EncoderPicture picture;
    picture.m_frame = std::shared_ptr<const AVFrame>(frame.release(), [](const AVFrame* f) {
        AVFrame* owned = const_cast<AVFrame*>(f);
        av_frame_free(&owned);
    });
    return picture;
}

EncoderPicture EncoderPictures::convert(const QImage& image) const {
    const Pool& pool = *m_pool;
    if (image.width() != pool.width || image.height() != pool.height)
        throw MediaError(AVERROR(EINVAL),
                         "convert a " + std::to_string(image.width()) + "x" +
                             std::to_string(image.height()) + " picture for an encoder of " +
                             std::to_string(pool.width) + "x" + std::to_string(pool.height));
    const QImage source = pixelWords(image);
    Frame frame = blank();
    if (pool.scaler) {
        const Frame words = frameOver(const_cast<std::uint8_t*>(source.constBits()),
                                      static_cast<int>(source.bytesPerLine()), pool.width,
                                      pool.height, AV_PIX_FMT_RGB32);
        std::lock_guard lock(m_pool->scaling);
        scaleFrame(pool.scaler.get(), *words, *frame);
        return shared(std::move(frame));
    }
    // The words are bytes B, G, R, A in memory on the little-endian machines we build for.
    static_assert(std::endian::native == std::endian::little);
    bgraToYuv420p(source.constBits(), static_cast<int>(source.bytesPerLine()), frame->data[0],
                  frame->linesize[0], frame->data[1], frame->linesize[1], frame->data[2],
                  frame->linesize[2], pool.width, pool.height, YuvMatrix::bt709);
    return shared(std::move(frame));
}

void EncoderPictures::reserve(int count, std::size_t bytes) const {
    const std::size_t pictureBytes = m_pool->lumaBytes + 2 * m_pool->chromaBytes;
    const std::size_t wanted = std::min(static_cast<std::size_t>(std::max(count, 0)),
                                        std::max<std::size_t>(1, bytes / pictureBytes));
    std::vector<Frame> held;  // all at once: each from memory of its own
    for (std::size_t i = 0; i < wanted; ++i) {
        held.push_back(blank());
        std::memset(held.back()->buf[0]->data, 0, held.back()->buf[0]->size);
    }
    // Back to the pool, which keeps them for the pictures to come.
}

EncoderPicture EncoderPictures::convert(const AVFrame& decoded, SwsContext* scaler) const {
    Frame frame = blank();
    scaleFrame(scaler, decoded, *frame);
    return shared(std::move(frame));
}

}  // namespace mirvo::platform
