#include "FramePictures.h"

#include <cstdint>
#include <cstring>

#include "MediaError.h"
#include "MediaHandles.h"
#include "YuvToRgb.h"
#include "platform/ReusedImages.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace mirvo::platform {

namespace {

// Untagged pictures follow the usual convention: BT.709 for HD sizes, BT.601 below.
AVColorSpace matrixOf(const AVFrame& frame) {
    if (frame.colorspace != AVCOL_SPC_UNSPECIFIED) return frame.colorspace;
    return frame.width >= 1280 || frame.height > 576 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
}

// What a converter was made for; a stream may change size or format midway.
struct PictureKind {
    int width = 0;
    int height = 0;
    int format = AV_PIX_FMT_NONE;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    bool fullRange = false;
    QSize out;  // the picture's size
    bool operator==(const PictureKind&) const = default;
};

PictureKind kindOf(const AVFrame& frame, QSize out) {
    return {frame.width,
            frame.height,
            frame.format,
            matrixOf(frame),
            frame.color_range == AVCOL_RANGE_JPEG,
            out};
}

// swscale writes past the end of rows only a few pixels wide (a movie 5 pixels wide corrupted
// the heap): such pictures go through a padded buffer of FFmpeg's own first.
constexpr int kNarrowestDirect = 16;

}  // namespace

struct FramePictures::State {
    explicit State(std::size_t kept) : pictures(kept) {}

    Scaler scaler;
    PictureKind scalerKind;
    ReusedImages pictures;

    QImage blankPicture(int width, int height, QImage::Format format) {
        QImage image = pictures.take(width, height, format);
        if (image.isNull()) throw MediaError(AVERROR(ENOMEM), "allocate a decoded picture");
        return image;
    }

    void scaleNarrow(const AVFrame& f, QImage& image) {
        Frame padded = allocFrame();
        padded->format = AV_PIX_FMT_RGB32;
        padded->width = kNarrowestDirect;
        padded->height = image.height();
        checkMedia(av_frame_get_buffer(padded.get(), 64), "allocate a decoded picture");
        padded->width = image.width();
        scaleFrame(scaler.get(), f, *padded);
        const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * 4;
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(image.scanLine(y),
                        padded->data[0] + std::ptrdiff_t(y) * padded->linesize[0], rowBytes);
    }
};

FramePictures::FramePictures(std::size_t kept) : m_state(std::make_unique<State>(kept)) {}
FramePictures::~FramePictures() = default;
FramePictures::FramePictures(FramePictures&&) noexcept = default;
FramePictures& FramePictures::operator=(FramePictures&&) noexcept = default;

QImage FramePictures::picture(const AVFrame& f, QSize size) {
    State& s = *m_state;
    if (size.isEmpty()) size = QSize(f.width, f.height);
    const PictureKind kind = kindOf(f, size);
    const bool resized = size != QSize(f.width, f.height);
    // The recording master's own format takes the fast path.
    if (!resized && f.format == AV_PIX_FMT_YUV422P10LE && !kind.fullRange &&
        (kind.matrix == AVCOL_SPC_BT709 || kind.matrix == AVCOL_SPC_SMPTE170M ||
         kind.matrix == AVCOL_SPC_BT470BG)) {
        QImage image = s.blankPicture(f.width, f.height, QImage::Format_ARGB32_Premultiplied);
        yuv422p10ToBgra(reinterpret_cast<const std::uint16_t*>(f.data[0]), f.linesize[0],
                        reinterpret_cast<const std::uint16_t*>(f.data[1]), f.linesize[1],
                        reinterpret_cast<const std::uint16_t*>(f.data[2]), f.linesize[2],
                        image.bits(), static_cast<int>(image.bytesPerLine()), f.width, f.height,
                        kind.matrix == AVCOL_SPC_BT709 ? YuvMatrix::bt709 : YuvMatrix::bt601);
        return s.pictures.handOut(image);
    }
    if (!s.scaler || !(kind == s.scalerKind)) {
        s.scaler = makeScaler(f.width, f.height, f.format, AV_PIX_FMT_RGB32, kind.matrix,
                              kind.fullRange, 0, size.width(), size.height());
        s.scalerKind = kind;
    }
    // swscale writes straight alpha; only a picture with alpha needs premultiplying after.
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f.format));
    const bool alpha = desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA);
    QImage image =
        s.blankPicture(size.width(), size.height(),
                       alpha ? QImage::Format_ARGB32 : QImage::Format_ARGB32_Premultiplied);
    if (size.width() < kNarrowestDirect) {
        s.scaleNarrow(f, image);
    } else {
        Frame target = frameOver(image.bits(), static_cast<int>(image.bytesPerLine()), size.width(),
                                 size.height(), AV_PIX_FMT_RGB32);
        scaleFrame(s.scaler.get(), f, *target);
    }
    if (!alpha) return s.pictures.handOut(image);
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

}  // namespace mirvo::platform
