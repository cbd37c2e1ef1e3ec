#include "DecodedAudio.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "MediaError.h"
#include "MediaHandles.h"
#include "OpenedAudio.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

namespace mirvo::platform {

namespace {

// The stream's own layout, format and rate, fixed by its first decoded frame (some decoders only
// know their output layout once they have decoded); a later frame that differs fails the decode.
class FrameShape {
  public:
    explicit FrameShape(const std::string& quoted) : m_quoted(quoted) {}

    // True for the first frame, after checking it can be converted at all.
    bool take(const AVFrame& frame) {
        if (m_rate > 0) {
            if (frame.format != m_format || frame.sample_rate != m_rate ||
                frame.ch_layout.nb_channels != m_channels)
                throw MediaError(AVERROR_INPUT_CHANGED, "decode " + m_quoted);
            return false;
        }
        if (frame.ch_layout.nb_channels < 1 || frame.sample_rate < 1)
            throw MediaError(AVERROR_INVALIDDATA, "decode " + m_quoted);
        m_format = frame.format;
        m_rate = frame.sample_rate;
        m_channels = frame.ch_layout.nb_channels;
        return true;
    }

  private:
    const std::string& m_quoted;
    int m_format = -1;
    int m_rate = 0;
    int m_channels = 0;
};

void checkRoom(std::size_t frames, int count, std::size_t maxFrames, const std::string& quoted) {
    if (static_cast<std::size_t>(count) > maxFrames - frames)
        throw std::length_error(quoted + " holds more than " + std::to_string(maxFrames) +
                                " audio frames");
}

// Converts each decoded frame to interleaved float and appends it.
class FloatCollector {
  public:
    FloatCollector(DecodedAudio& out, std::size_t maxFrames, const std::string& quoted)
        : m_out(out), m_maxFrames(maxFrames), m_quoted(quoted), m_shape(quoted) {}

    void append(const AVFrame& frame) {
        if (m_shape.take(frame)) {
            m_out.channels = frame.ch_layout.nb_channels;
            m_out.sampleRate = frame.sample_rate;
            m_resampler = makeResampler(frame.ch_layout, AV_SAMPLE_FMT_FLT, frame.sample_rate,
                                        frame.ch_layout, frame.format, frame.sample_rate);
        }
        convert(frame.extended_data, frame.nb_samples);
    }

    // What the converter still holds; nothing while it only changes the sample format.
    void finish() {
        if (m_resampler) convert(nullptr, swr_get_out_samples(m_resampler.get(), 0));
    }

  private:
    void convert(uint8_t* const* in, int count) {
        if (count <= 0) return;
        const std::size_t frames = m_out.frameCount();
        checkRoom(frames, count, m_maxFrames, m_quoted);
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
    FrameShape m_shape;
    Resampler m_resampler;
};

// Mixes each decoded frame down to the mean of its channels and appends it. Planar float frames
// (what the AAC, MP3 and Vorbis decoders give) are mixed straight from the decoder's planes; other
// formats pass through a converter to planar float into a scratch buffer of one frame.
class MonoCollector {
  public:
    MonoCollector(DecodedAudio& out, std::size_t maxFrames, const std::string& quoted)
        : m_out(out), m_maxFrames(maxFrames), m_quoted(quoted), m_shape(quoted) {}

    void append(const AVFrame& frame) {
        if (m_shape.take(frame)) start(frame);
        if (m_resampler)
            convert(frame.extended_data, frame.nb_samples);
        else
            mix(reinterpret_cast<const float* const*>(frame.extended_data), frame.nb_samples);
    }

    void finish() {
        if (m_resampler) convert(nullptr, swr_get_out_samples(m_resampler.get(), 0));
    }

  private:
    void start(const AVFrame& frame) {
        m_channels = static_cast<std::size_t>(frame.ch_layout.nb_channels);
        m_share = 1.0f / static_cast<float>(m_channels);
        m_out.channels = 1;
        m_out.sampleRate = frame.sample_rate;
        if (frame.format != AV_SAMPLE_FMT_FLTP)
            m_resampler = makeResampler(frame.ch_layout, AV_SAMPLE_FMT_FLTP, frame.sample_rate,
                                        frame.ch_layout, frame.format, frame.sample_rate);
    }

    void convert(uint8_t* const* in, int count) {
        if (count <= 0) return;
        const auto capacity = static_cast<std::size_t>(count);
        if (m_scratch.size() < capacity * m_channels) m_scratch.resize(capacity * m_channels);
        m_planes.resize(m_channels);
        m_scratchPlanes.resize(m_channels);
        for (std::size_t c = 0; c < m_channels; ++c) {
            m_planes[c] = m_scratch.data() + c * capacity;
            m_scratchPlanes[c] = reinterpret_cast<uint8_t*>(m_scratch.data() + c * capacity);
        }
        const int done = swr_convert(m_resampler.get(), m_scratchPlanes.data(), count,
                                     const_cast<const uint8_t**>(in), in ? count : 0);
        if (done < 0) throw MediaError(done, "convert the samples of " + m_quoted);
        mix(m_planes.data(), done);
    }

    // Channel c of frame f at planes[c][f].
    void mix(const float* const* planes, int count) {
        if (count <= 0) return;
        const std::size_t frames = m_out.samples.size();
        checkRoom(frames, count, m_maxFrames, m_quoted);
        const auto n = static_cast<std::size_t>(count);
        m_out.samples.resize(frames + n);
        float* dst = m_out.samples.data() + frames;
        if (m_channels == 1) {
            std::copy_n(planes[0], n, dst);
            return;
        }
        for (std::size_t f = 0; f < n; ++f) dst[f] = planes[0][f] * m_share;
        for (std::size_t c = 1; c < m_channels; ++c) {
            const float* src = planes[c];
            for (std::size_t f = 0; f < n; ++f) dst[f] += src[f] * m_share;
        }
    }

    DecodedAudio& m_out;
    std::size_t m_maxFrames;
    const std::string& m_quoted;
    FrameShape m_shape;
    Resampler m_resampler;
    std::size_t m_channels = 0;
    float m_share = 1;
    std::vector<float> m_scratch;
    std::vector<uint8_t*> m_scratchPlanes;  // the scratch buffer's planes, as the converter
    std::vector<const float*> m_planes;     // and as the mixer sees them
};

// Opens the first audio stream of `file` and hands every frame its decoder gives to `collector`,
// in order, then lets it flush. `reserve(frames)` is told first how many frames the container
// says the stream lasts (0 when it does not say).
template <class Collector, class Reserve>
void decodeInto(const std::filesystem::path& file, const std::string& quoted, Collector& collector,
                Reserve reserve) {
    OpenedAudio opened(file, quoted);
    InputFormat& input = opened.input;
    const int stream = opened.stream;
    const AVStream& audio = *input->streams[stream];
    CodecContext& decoder = opened.decoder;

    std::int64_t expected = 0;
    if (decoder->sample_rate > 0) {
        const AVRational perSample{1, decoder->sample_rate};
        if (audio.duration > 0)
            expected = av_rescale_q(audio.duration, audio.time_base, perSample);
        else if (input->duration > 0)
            expected = av_rescale_q(input->duration, AV_TIME_BASE_Q, perSample);
    }
    reserve(static_cast<std::size_t>(std::max<std::int64_t>(expected, 0)));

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
}

// Decodes the first frame of the opened stream into `frame`; false when the stream ends first.
bool decodeFirstFrame(OpenedAudio& opened, AVFrame& frame, const std::string& quoted) {
    Packet packet = allocPacket();
    for (;;) {
        const int rc = av_read_frame(opened.input.get(), packet.get());
        if (rc == AVERROR_EOF) return false;
        checkMedia(rc, "read " + quoted);
        if (packet->stream_index != opened.stream) {
            av_packet_unref(packet.get());
            continue;
        }
        const int sent = avcodec_send_packet(opened.decoder.get(), packet.get());
        av_packet_unref(packet.get());
        checkMedia(sent, "decode " + quoted);
        const int got = avcodec_receive_frame(opened.decoder.get(), &frame);
        if (got == 0) return true;
        if (got != AVERROR(EAGAIN)) checkMedia(got, "decode " + quoted);
    }
}

}  // namespace

void probeAudioFile(const std::filesystem::path& file) {
    const std::string quoted = quotedPath(file);
    OpenedAudio opened(file, quoted);
    Frame frame = allocFrame();
    decodeFirstFrame(opened, *frame, quoted);  // no sound at all is still a sound file
}

bool isPlayableAudioFile(const std::filesystem::path& file) {
    const std::string quoted = quotedPath(file);
    try {
        OpenedAudio opened(openInputFormat(file, kAudioContainers), quoted);
        Frame frame = allocFrame();
        return decodeFirstFrame(opened, *frame, quoted) && frame->nb_samples > 0 &&
               frame->sample_rate > 0;
    } catch (const MediaError&) {
        return false;
    }
}

DecodedAudio decodeAudioFile(const std::filesystem::path& file, std::size_t maxFrames) {
    const std::string quoted = quotedPath(file);
    DecodedAudio out;
    FloatCollector collector(out, maxFrames, quoted);
    decodeInto(file, quoted, collector, [](std::size_t) {});
    return out;
}

DecodedAudio decodeAudioFileMono(const std::filesystem::path& file, std::size_t maxFrames) {
    const std::string quoted = quotedPath(file);
    DecodedAudio out;
    MonoCollector collector(out, maxFrames, quoted);
    decodeInto(file, quoted, collector, [&](std::size_t expected) {
        // Room for what the container announces and a little more (decoder delay, a duration
        // rounded down), so the samples are written once instead of copied at every doubling.
        // Pages the estimate overshoots are never touched; a claim no memory holds is ignored.
        if (expected == 0) return;
        const std::size_t frames = std::min(expected + expected / 64 + 8192, maxFrames);
        try {
            out.samples.reserve(frames);
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
    });
    return out;
}

}  // namespace mirvo::platform
