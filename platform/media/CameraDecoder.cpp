#include "CameraDecoder.h"

#include <string>
#include <vector>

#include "platform/media/MediaError.h"
#include "platform/media/MediaHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixfmt.h>
}

namespace mirvo::platform {

struct CameraDecoder::State {
    CodecContext decoder;
    Frame decoded = allocFrame();
    Scaler scaler;
    Frame target;
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0, format = -1;

    void convert(const AVFrame& picture) {
        if (!scaler || picture.width != width || picture.height != height ||
            picture.format != format) {
            const auto f = static_cast<AVPixelFormat>(picture.format);
            // MJPEG is full range whatever the stream says; the "yuvj" formats say so themselves.
            const bool fullRange = picture.color_range == AVCOL_RANGE_JPEG ||
                                   f == AV_PIX_FMT_YUVJ420P || f == AV_PIX_FMT_YUVJ422P ||
                                   f == AV_PIX_FMT_YUVJ444P;
            // One slice thread: the webcam's encoder and the screen's need the other cores.
            scaler = makeScaler(picture.width, picture.height, picture.format, AV_PIX_FMT_BGRA,
                                AVCOL_SPC_BT470BG, fullRange, 1);
            width = picture.width;
            height = picture.height;
            format = picture.format;
            pixels.assign(std::size_t(width) * height * 4, 0);
            target = frameOver(pixels.data(), width * 4, width, height, AV_PIX_FMT_BGRA);
        }
        scaleFrame(scaler.get(), picture, *target);
    }
};

CameraDecoder::CameraDecoder(const AVCodecParameters& stream) : m_state(std::make_unique<State>()) {
    const AVCodec* codec = avcodec_find_decoder(stream.codec_id);
    if (!codec) {
        throw CameraFormatError(std::string("the camera gives ") +
                                avcodec_get_name(stream.codec_id) +
                                " pictures, which cannot be decoded");
    }
    m_state->decoder = allocCodecContext(codec);
    checkStart(avcodec_parameters_to_context(m_state->decoder.get(), &stream),
               "set up the camera's decoder");
    m_state->decoder->thread_count = 1;
    checkStart(avcodec_open2(m_state->decoder.get(), codec, nullptr), "open the camera's decoder");
}

CameraDecoder::~CameraDecoder() = default;

void CameraDecoder::decode(const AVPacket& packet, double hostTime,
                           const std::function<void(const VideoFrame&)>& onPicture) {
    State& s = *m_state;
    if (avcodec_send_packet(s.decoder.get(), &packet) < 0) return;
    while (avcodec_receive_frame(s.decoder.get(), s.decoded.get()) >= 0) {
        bool converted = true;
        try {
            s.convert(*s.decoded);
        } catch (const MediaError&) {
            converted = false;  // a picture of a size or format swscale refuses
        }
        av_frame_unref(s.decoded.get());
        if (converted)
            onPicture(VideoFrame{s.pixels.data(), s.width, s.height, s.width * 4, hostTime});
    }
}

}  // namespace mirvo::platform
