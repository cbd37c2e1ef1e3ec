#include "ScaledVideoReader.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "MediaError.h"
#include "MediaHandles.h"
#include "VideoStream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace mirvo::platform {

namespace {

// The ticks of a second for a stream whose time base is not a whole fraction of one (QuickTime and
// MPEG-4 files always give one): MPEG's clock, fine enough for any frame rate.
constexpr int kFallbackTimeScale = 90000;

}  // namespace

struct ScaledVideoReader::State {
    std::string quoted;
    InputFormat input;
    CodecContext codec;
    int stream = -1;
    AVRational timeBase{0, 1};
    int timeScale = kFallbackTimeScale;
    double frameDuration = 0;
    Packet packet;
    Frame frame;
    std::optional<EncoderPictures> pictures;
    QSize outSize;
    Scaler scaler;
    int scalerWidth = 0, scalerHeight = 0, scalerFormat = -1;
    std::optional<std::int64_t> lastTicks;
    bool ended = false;

    // Gives the decoder its next packet of the stream, or the end of input once the file reads no
    // further. False when the decoder refuses the packet.
    bool feed() {
        for (;;) {
            if (av_read_frame(input.get(), packet.get()) < 0)
                return avcodec_send_packet(codec.get(), nullptr) >= 0;
            if (packet->stream_index != stream) {
                av_packet_unref(packet.get());
                continue;
            }
            const int rc = avcodec_send_packet(codec.get(), packet.get());
            av_packet_unref(packet.get());
            return rc >= 0;
        }
    }

    std::int64_t ticksOf(const AVFrame& f) const {
        if (f.best_effort_timestamp == AV_NOPTS_VALUE) {
            if (!lastTicks) return 0;
            return *lastTicks + std::max<std::int64_t>(1, std::llround(frameDuration * timeScale));
        }
        if (timeBase.num == 1) return f.best_effort_timestamp;
        return av_rescale_q(f.best_effort_timestamp, timeBase, AVRational{1, timeScale});
    }

    // The decoder states the pixel format with the first picture, and a stream may change size
    // midway: the scaler follows the pictures.
    void makeScalerFor(int width, int height, int format) {
        if (scaler && width == scalerWidth && height == scalerHeight && format == scalerFormat)
            return;
        scaler = makeShrinkingScaler(width, height, format, outSize.width(), outSize.height(),
                                     AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709);
        scalerWidth = width;
        scalerHeight = height;
        scalerFormat = format;
    }
};

ScaledVideoReader::ScaledVideoReader(const std::filesystem::path& file)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.quoted = quotedPath(file);
    s.input = openInputFormat(file);
    s.stream = videoStreamOnly(*s.input, s.quoted);
    const AVStream& stream = *s.input->streams[s.stream];
    s.codec = openVideoDecoder(stream, s.quoted);
    s.timeBase = stream.time_base;
    if (s.timeBase.num == 1 && s.timeBase.den > 0) s.timeScale = s.timeBase.den;
    s.frameDuration = frameDurationOf(stream);
    s.packet = allocPacket();
    s.frame = allocFrame();
}

ScaledVideoReader::~ScaledVideoReader() = default;
ScaledVideoReader::ScaledVideoReader(ScaledVideoReader&&) noexcept = default;
ScaledVideoReader& ScaledVideoReader::operator=(ScaledVideoReader&&) noexcept = default;

QSize ScaledVideoReader::size() const {
    const AVCodecParameters& p = *m_state->input->streams[m_state->stream]->codecpar;
    return QSize(p.width, p.height);
}

int ScaledVideoReader::timeScale() const {
    return m_state->timeScale;
}

double ScaledVideoReader::nominalRate() const {
    return m_state->frameDuration > 0 ? 1 / m_state->frameDuration : 0;
}

void ScaledVideoReader::scaleTo(QSize size) {
    State& s = *m_state;
    s.pictures.emplace(size.width(), size.height());
    s.outSize = size;
}

std::optional<ScaledFrame> ScaledVideoReader::next() {
    State& s = *m_state;
    if (!s.pictures)
        throw MediaError(AVERROR(EINVAL), "read " + s.quoted + " before choosing a picture size");
    while (!s.ended) {
        const int rc = avcodec_receive_frame(s.codec.get(), s.frame.get());
        if (rc == 0) {
            const AVFrame& f = *s.frame;
            ScaledFrame out;
            out.ticks = s.ticksOf(f);
            out.time = static_cast<double>(out.ticks) / s.timeScale;
            try {
                s.makeScalerFor(f.width, f.height, f.format);
                out.picture = s.pictures->convert(f, s.scaler.get());
            } catch (const MediaError& e) {
                av_frame_unref(s.frame.get());
                throw MediaError(e.code(), "convert a picture of " + s.quoted);
            }
            av_frame_unref(s.frame.get());
            s.lastTicks = out.ticks;
            return out;
        }
        if (rc != AVERROR(EAGAIN) || !s.feed()) s.ended = true;
    }
    return std::nullopt;
}

}  // namespace mirvo::platform
