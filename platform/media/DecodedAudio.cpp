#include "DecodedAudio.h"

#include <stdexcept>
#include <string>

#include "MediaError.h"
#include "MediaHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace mirvo::platform {

namespace {

// Converts each decoded frame to interleaved float and appends it. The converter is made from
// the first frame, because some decoders only know their output layout once they have decoded.
class FloatCollector {
  public:
    FloatCollector(DecodedAudio& out, std::size_t maxFrames, const std::string& quoted)
        : m_out(out), m_maxFrames(maxFrames), m_quoted(quoted) {}

    void append(const AVFrame& frame) {
        if (!m_resampler) start(frame);
        if (frame.format != m_format || frame.sample_rate != m_rate ||
            frame.ch_layout.nb_channels != m_out.channels)
            throw MediaError(AVERROR_INPUT_CHANGED, "decode " + m_quoted);
        convert(frame.extended_data, frame.nb_samples);
    }

    // What the converter still holds; nothing while it only changes the sample format.
    void finish() {
        if (m_resampler) convert(nullptr, swr_get_out_samples(m_resampler.get(), 0));
    }

  private:
    void start(const AVFrame& frame) {
        if (frame.ch_layout.nb_channels < 1 || frame.sample_rate < 1)
            throw MediaError(AVERROR_INVALIDDATA, "decode " + m_quoted);
        m_format = frame.format;
        m_rate = frame.sample_rate;
        m_out.channels = frame.ch_layout.nb_channels;
        m_out.sampleRate = frame.sample_rate;
        m_resampler = makeResampler(frame.ch_layout, AV_SAMPLE_FMT_FLT, frame.sample_rate,
                                    frame.ch_layout, frame.format, frame.sample_rate);
    }

    void convert(uint8_t* const* in, int count) {
        if (count <= 0) return;
        const std::size_t frames = m_out.frameCount();
        if (static_cast<std::size_t>(count) > m_maxFrames - frames)
            throw std::length_error(m_quoted + " holds more than " + std::to_string(m_maxFrames) +
                                    " audio frames");
        const auto channels = static_cast<std::size_t>(m_out.channels);
        m_out.samples.resize((frames + static_cast<std::size_t>(count)) * channels);
        auto* dst = reinterpret_cast<uint8_t*>(m_out.samples.data() + frames * channels);
        const int done = swr_convert(m_resampler.get(), &dst, count,
                                     const_cast<const uint8_t**>(in), in ? count : 0);
        if (done < 0) throw MediaError(done, "convert the samples of " + m_quoted);
        m_out.samples.resize((frames + static_cast<std::size_t>(done)) * channels);
    }

    DecodedAudio& m_out;
    std::size_t m_maxFrames;
    const std::string& m_quoted;
    Resampler m_resampler;
    int m_format = -1;
    int m_rate = 0;
};

}  // namespace

DecodedAudio decodeAudioFile(const std::filesystem::path& file, std::size_t maxFrames) {
    const std::string quoted = quotedPath(file);
    InputFormat input = openInputFormat(file);

    const AVCodec* codec = nullptr;
    const int stream =
        checkMedia(av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0),
                   "find an audio stream in " + quoted);
    CodecContext decoder = allocCodecContext(codec);
    checkMedia(avcodec_parameters_to_context(decoder.get(), input->streams[stream]->codecpar),
               "read the audio parameters of " + quoted);
    // Decoders that drop encoder padding (MP3, Vorbis, AAC) shift timestamps in this base.
    decoder->pkt_timebase = input->streams[stream]->time_base;
    checkMedia(avcodec_open2(decoder.get(), codec, nullptr), "open codec for " + quoted);

    DecodedAudio out;
    out.channels = decoder->ch_layout.nb_channels;
    out.sampleRate = decoder->sample_rate;
    FloatCollector collector(out, maxFrames, quoted);
    Packet packet = allocPacket();
    Frame frame = allocFrame();

    const std::string readContext = "read " + quoted;
    const std::string decodeContext = "decode " + quoted;
    auto drain = [&] {
        for (;;) {
            const int rc = avcodec_receive_frame(decoder.get(), frame.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            checkMedia(rc, decodeContext);
            collector.append(*frame);
            av_frame_unref(frame.get());
        }
    };

    for (;;) {
        const int rc = av_read_frame(input.get(), packet.get());
        if (rc == AVERROR_EOF) break;
        checkMedia(rc, readContext);
        // Every decoded frame is taken before the next packet goes in, so sending cannot be
        // refused with EAGAIN.
        const int sent =
            packet->stream_index == stream ? avcodec_send_packet(decoder.get(), packet.get()) : 0;
        av_packet_unref(packet.get());
        checkMedia(sent, decodeContext);
        drain();
    }
    checkMedia(avcodec_send_packet(decoder.get(), nullptr), decodeContext);
    drain();
    collector.finish();
    return out;
}

}  // namespace mirvo::platform
