#include "VideoEncoder.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

#include "MediaError.h"
#include "MediaHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace mirvo::platform {

namespace {

// The x264 preset, chosen by measurement on a UI-like 1920x1080 60 fps clip of 360 frames (flat
// panels, 15 px proportional and monospaced text, a timecode changing every frame, a text pane
// scrolling 10 px a frame, a moving pointer) encoded at 14.9 Mb/s with the rate control below and
// compared frame for frame with its yuv420p source. PSNR average / worst frame, SSIM of the worst
// frame, CPU seconds:
//   ultrafast  59.2 / 42.7 dB  0.9950   2.6 s  (comes out Constrained Baseline, not High)
//   superfast  55.7 / 39.6 dB  0.9924   3.8 s  (specks around text in the first frames)
//   veryfast   58.9 / 47.1 dB  0.9987   5.2 s
//   faster     60.4 / 48.6 dB  0.9990   7.3 s
//   fast       61.0 / 48.8 dB  0.9990   9.5 s
//   medium     61.1 / 48.8 dB  0.9991  10.6 s
// The worst frames are the first ones, before the rate control has settled; such content needs
// less than the rate (6 to 11 Mb/s came out). A 3 px-a-frame scroll ranks the presets the same
// way. veryfast is the fastest whose every frame stays above 47 dB, where text and flat colour
// show no difference on screen; the slower ones gain under 2 dB for up to twice the time.

// The ProRes settings, chosen by measurement (bench/CaptureBench.cpp: 1920x1080 pictures of a
// pane of dense one-pixel glyph strokes, a photo with grain and a list, harder than most screens)
// on a machine shared with other work. Frames a second on two cores / on eight, CPU a frame, and
// PSNR of the 10-bit 4:2:2 picture:
//   prores_ks, its own rate control    1.4 /  4.7 fps  1430 ms
//   prores_aw                         19   / 28   fps   92-134 ms  37.9 dB
//   prores_ks, quantiser 8            43   / 109  fps   43-46 ms   38.8 dB
// The fixed quantiser is the only setting that keeps up with a 30 fps recording on two cores. A
// coarser quantiser (11) is no faster; 4 macroblocks a slice are slower than 8 (the default and
// the most); slice threads alone are four times slower than the frame threads FFmpeg picks.

struct Format {
    const char* muxer;
    const char* encoder;
    AVPixelFormat pixels;
};

Format formatFor(VideoEncoderSettings::Codec codec, const std::filesystem::path& file) {
    switch (codec) {
        case VideoEncoderSettings::Codec::proresLT:
            return {"mov", "prores_ks", AV_PIX_FMT_YUV422P10LE};
        case VideoEncoderSettings::Codec::h264:
            break;
    }
    // H.264 goes into QuickTime for ".mov" files (the webcam movie), MPEG-4 otherwise.
    return {file.extension() == ".mov" ? "mov" : "mp4", "libx264", AV_PIX_FMT_YUV420P};
}

std::string sizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

void setOption(AVCodecContext& codec, const char* name, const char* value,
               const std::string& quoted) {
    checkStart(av_opt_set(codec.priv_data, name, value, 0),
               std::string("set ") + name + " " + value + " for " + quoted);
}

}  // namespace

struct VideoEncoder::State {
    std::string quoted;
    OutputFormat output;
    CodecContext codec;
    AVStream* stream = nullptr;  // owned by output
    // Pictures are converted as those converted ahead are, and sent the same way.
    std::optional<EncoderPictures> pictures;
    Frame converted;  // a reference to a converted picture, while it is sent
    Packet packet;
    bool finished = false;

    void drain() { writeEncodedPackets(*codec, *output, *stream, *packet, quoted); }
};

VideoEncoder::VideoEncoder(const std::filesystem::path& file, const VideoEncoderSettings& settings)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.quoted = quotedPath(file);
    const Format format = formatFor(settings.codec, file);

    const AVCodec* encoder = avcodec_find_encoder_by_name(format.encoder);
    if (!encoder)
        throw MediaStartError(AVERROR_ENCODER_NOT_FOUND,
                              std::string("find encoder ") + format.encoder + " for " + s.quoted);
    if (settings.fps <= 0)
        throw MediaStartError(
            AVERROR(EINVAL),
            "write " + s.quoted + " at " + std::to_string(settings.fps) + " frames a second");
    // x264 answers an odd size with a bare "Generic error" (and leaks on the way out); 4:2:0
    // pictures have whole pixels of colour only in pairs of rows and columns.
    if (format.pixels == AV_PIX_FMT_YUV420P &&
        (settings.width < 2 || settings.height < 2 || settings.width % 2 || settings.height % 2))
        throw MediaStartError(AVERROR(EINVAL), "write " + s.quoted + " at " +
                                                   sizeText(settings.width, settings.height) +
                                                   ": H.264 takes even sizes only");
    s.output = openOutputFormat(file, format.muxer);
    s.codec = allocCodecContext(encoder);
    AVCodecContext& c = *s.codec;
    c.width = settings.width;
    c.height = settings.height;
    c.pix_fmt = format.pixels;
    // 29.97 becomes 2997/100, 30000/1001 stays exact.
    c.framerate = av_d2q(settings.fps, 1 << 20);
    c.time_base =
        settings.timeScale > 0 ? AVRational{1, settings.timeScale} : av_inv_q(c.framerate);
    c.color_primaries = AVCOL_PRI_BT709;
    c.color_trc = AVCOL_TRC_BT709;
    c.colorspace = AVCOL_SPC_BT709;
    c.color_range = AVCOL_RANGE_MPEG;
    c.thread_count = 0;  // as many as the machine has
    if (s.output->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    if (settings.codec == VideoEncoderSettings::Codec::h264) {
        if (settings.h264Quality > 0) {
            setOption(c, "crf", std::to_string(settings.h264Quality).c_str(), s.quoted);
        } else {
            // x264 counts the rate in whole kbit/s and refuses none at all: a canvas of a few
            // pixels at a low frame rate asks for less.
            c.bit_rate = std::max<std::int64_t>(settings.bitRate, 1000);
            // An average alone bounds nothing locally. A cap of twice the average over a buffer
            // of two seconds at the average keeps every stretch of the file near its rate and
            // still leaves room for the keyframes and sudden changes (a window switching) of
            // screen content.
            c.rc_max_rate = 2 * c.bit_rate;
            c.rc_buffer_size = static_cast<int>(std::min<std::int64_t>(2 * c.bit_rate, INT_MAX));
        }
        setOption(c, "preset", settings.h264Preset, s.quoted);
        if (settings.zeroLatency) setOption(c, "tune", "zerolatency", s.quoted);
        setOption(c, "profile", "high", s.quoted);
        if (settings.intraOnly) {
            c.gop_size = 1;
            c.max_b_frames = 0;
        }
    } else {
        setOption(c, "profile", "lt", s.quoted);
        // A fixed quantiser instead of the encoder's search for a rate: see kProResQuantiser.
        c.flags |= AV_CODEC_FLAG_QSCALE;
        c.global_quality = kProResQuantiser * FF_QP2LAMBDA;
    }
    checkStart(avcodec_open2(s.codec.get(), encoder, nullptr), "open codec for " + s.quoted);

    s.stream = avformat_new_stream(s.output.get(), nullptr);
    if (!s.stream) throw MediaStartError(AVERROR(ENOMEM), "add a video stream to " + s.quoted);
    checkStart(avcodec_parameters_from_context(s.stream->codecpar, s.codec.get()),
               "describe the video of " + s.quoted);
    s.stream->time_base = c.time_base;
    s.stream->avg_frame_rate = c.framerate;
    Dictionary muxerOptions;
    if (settings.fragmented) {
        // Fragments by duration, not at keyframes: every ProRes picture is one, and a fragment a
        // picture would cost an index box each.
        checkStart(av_dict_set(&muxerOptions.p, "movflags", "empty_moov+default_base_moof", 0),
                   "ask for fragments in " + s.quoted);
        checkStart(av_dict_set(&muxerOptions.p, "frag_duration", "1000000", 0),
                   "ask for fragments in " + s.quoted);
        // The muxer gathers each fragment in a buffer of its own, grown as pictures come and
        // released once the fragment is written. A second of a busy 1920x1080 screen is 30 to
        // 60 MB in either master codec, and the C library maps a buffer of that size from fresh
        // pages every time: the page faults took 10 ms a megabyte on a loaded machine, as long as
        // the encoding itself, and held the encoder's thread for up to a quarter of a second at
        // each fragment. A fragment of at most 8 MB is gathered in memory the C library keeps and
        // reuses.
        checkStart(
            av_dict_set(&muxerOptions.p, "frag_size", std::to_string(kMaxFragmentBytes).c_str(), 0),
            "ask for fragments in " + s.quoted);
        // The muxer holds a fragment's pictures until the fragment is complete; what it then
        // writes goes to the file at once rather than waiting in the output buffer.
        checkStart(av_dict_set(&muxerOptions.p, "flush_packets", "1", 0),
                   "ask for fragments in " + s.quoted);
    }
    checkStart(avformat_write_header(s.output.get(), &muxerOptions.p),
               "write the header of " + s.quoted);

    s.pictures.emplace(
        c.width, c.height,
        c.pix_fmt == AV_PIX_FMT_YUV420P ? EncoderPixels::yuv420p : EncoderPixels::yuv422p10);
    s.converted = allocFrame();
    s.packet = allocPacket();
}

VideoEncoder::~VideoEncoder() = default;
VideoEncoder::VideoEncoder(VideoEncoder&&) noexcept = default;
VideoEncoder& VideoEncoder::operator=(VideoEncoder&&) noexcept = default;

void VideoEncoder::append(const QImage& image, std::int64_t index) {
    State& s = *m_state;
    const int width = s.codec->width, height = s.codec->height;
    if (image.width() != width || image.height() != height)
        throw MediaError(AVERROR(EINVAL), "append a " + sizeText(image.width(), image.height()) +
                                              " picture to " + s.quoted + ", which is " +
                                              sizeText(width, height));
    append(s.pictures->convert(image), index);
}

void VideoEncoder::append(const std::uint8_t* pixels, int bytesPerLine, std::int64_t index) {
    State& s = *m_state;
    const QImage image(pixels, s.codec->width, s.codec->height, bytesPerLine, QImage::Format_RGB32);
    append(s.pictures->convert(image), index);
}

EncoderPictures VideoEncoder::pictures() const {
    return *m_state->pictures;
}

void VideoEncoder::append(const EncoderPicture& picture, std::int64_t index) {
    State& s = *m_state;
    const int width = s.codec->width, height = s.codec->height;
    if (picture.width() != width || picture.height() != height ||
        picture.m_frame->format != s.codec->pix_fmt)
        throw MediaError(
            AVERROR(EINVAL),
            "append a " + sizeText(picture.width(), picture.height()) + " converted picture to " +
                s.quoted + ", which is " + sizeText(width, height) +
                (picture.m_frame && picture.m_frame->format != s.codec->pix_fmt ? " of other pixels"
                                                                                : ""));
    // The encoder takes a reference, never changing the shared picture: x264 copies it in, and
    // ProRes's frame threads hold the reference until they have encoded it.
    checkMedia(av_frame_ref(s.converted.get(), picture.m_frame.get()),
               "refer to a picture for " + s.quoted);
    s.converted->pts = index;
    const int rc = avcodec_send_frame(s.codec.get(), s.converted.get());
    av_frame_unref(s.converted.get());
    checkMedia(rc, "encode " + s.quoted);
    s.drain();
}

void VideoEncoder::finish() {
    State& s = *m_state;
    if (s.finished) return;
    checkMedia(avcodec_send_frame(s.codec.get(), nullptr), "encode " + s.quoted);
    s.drain();
    checkMedia(av_write_trailer(s.output.get()), "finish " + s.quoted);
    s.finished = true;
}

}  // namespace mirvo::platform
