#include "NetworkAudioDecoder.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MediaError.h"
#include "MediaHandles.h"
#include "OpenedAudio.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace mirvo::platform {

struct NetworkAudioDecoder::State {
    NetworkAudioOptions options;
    std::string quoted;
    int outRate = 0;
    int outChannels = 0;
    std::optional<OpenedAudio> audio;
    Packet packet = allocPacket();
    Frame frame = allocFrame();
    // Built for the first decoded frame and again whenever the stream's format changes, as a
    // broadcast joining two programmes may.
    Resampler resampler;
    int inFormat = -1;
    int inRate = 0;
    int inChannels = 0;
    std::vector<float> out;
    bool finished = false;

    static int onInterrupt(void* opaque) {
        const auto* self = static_cast<const State*>(opaque);
        return self->options.interrupted && self->options.interrupted() ? 1 : 0;
    }

    void open(const std::string& url) {
        AVFormatContext* raw = avformat_alloc_context();
        if (!raw) throw MediaError(AVERROR(ENOMEM), "open " + quoted);
        raw->interrupt_callback = {&State::onInterrupt, this};
        Dictionary settings;
        const std::string timeout = std::to_string(options.readTimeout.count());
        for (const auto& [key, value] :
             {std::pair<const char*, const char*>{"protocol_whitelist", options.protocols.c_str()},
              {"format_whitelist", kAudioContainers},
              {"user_agent", options.userAgent.c_str()},
              {"rw_timeout", timeout.c_str()},
              // FFmpeg takes any certificate unless told to check it against trusted authorities
              // and the address's host.
              {"tls_verify", "1"}})
            checkMedia(av_dict_set(&settings.p, key, value, 0), "open " + quoted);
        if (!options.caFile.empty())
            checkMedia(av_dict_set(&settings.p, "ca_file", options.caFile.c_str(), 0),
                       "open " + quoted);
        // On failure avformat_open_input frees the context itself.
        checkMedia(avformat_open_input(&raw, url.c_str(), nullptr, &settings.p), "open " + quoted);
        InputFormat input(raw);
        checkMedia(avformat_find_stream_info(input.get(), nullptr),
                   "read the streams of " + quoted);
        audio.emplace(std::move(input), quoted);
    }

    // Appends the converted samples of one frame (or, with null, what the resampler still holds).
    void convert(const uint8_t* const* in, int count) {
        const int room = checkMedia(swr_get_out_samples(resampler.get(), count), "convert");
        if (room <= 0) return;
        const std::size_t had = out.size();
        out.resize(had + static_cast<std::size_t>(room) * outChannels);
        auto* dst = reinterpret_cast<uint8_t*>(out.data() + had);
        const int done =
            swr_convert(resampler.get(), &dst, room, const_cast<const uint8_t**>(in), count);
        if (done < 0) throw MediaError(done, "convert the samples of " + quoted);
        out.resize(had + static_cast<std::size_t>(done) * outChannels);
    }

    void take(const AVFrame& f) {
        if (f.ch_layout.nb_channels < 1 || f.sample_rate < 1)
            throw MediaError(AVERROR_INVALIDDATA, "decode " + quoted);
        if (!resampler || f.format != inFormat || f.sample_rate != inRate ||
            f.ch_layout.nb_channels != inChannels) {
            if (resampler) convert(nullptr, 0);
            inFormat = f.format;
            inRate = f.sample_rate;
            inChannels = f.ch_layout.nb_channels;
            AVChannelLayout outLayout{};
            av_channel_layout_default(&outLayout, outChannels);
            // One voice stays as loud on every channel; FFmpeg's own upmix lowers it by 3 dB.
            std::vector<double> matrix;
            if (inChannels == 1) matrix.assign(static_cast<std::size_t>(outChannels), 1.0);
            resampler = makeResampler(outLayout, AV_SAMPLE_FMT_FLT, outRate, f.ch_layout, inFormat,
                                      inRate, matrix);
        }
        convert(f.extended_data, f.nb_samples);
    }
};

NetworkAudioDecoder::NetworkAudioDecoder(const std::string& url, NetworkAudioOptions options,
                                         int sampleRate, int channels)
    : m(std::make_unique<State>()) {
    m->options = std::move(options);
    m->quoted = "'" + url + "'";
    if (sampleRate < 1 || channels < 1)
        throw MediaError(AVERROR(EINVAL), "play " + m->quoted + ": no output format");
    m->outRate = sampleRate;
    m->outChannels = channels;
    m->open(url);
}

NetworkAudioDecoder::~NetworkAudioDecoder() = default;
NetworkAudioDecoder::NetworkAudioDecoder(NetworkAudioDecoder&&) noexcept = default;
NetworkAudioDecoder& NetworkAudioDecoder::operator=(NetworkAudioDecoder&&) noexcept = default;

std::span<const float> NetworkAudioDecoder::read() {
    State& s = *m;
    s.out.clear();
    while (!s.finished && s.out.empty()) {
        const int received = avcodec_receive_frame(s.audio->decoder.get(), s.frame.get());
        if (received == 0) {
            s.take(*s.frame);
            av_frame_unref(s.frame.get());
            continue;
        }
        if (received == AVERROR_EOF) {
            if (s.resampler) s.convert(nullptr, 0);
            s.finished = true;
            break;
        }
        if (received != AVERROR(EAGAIN)) checkMedia(received, "decode " + s.quoted);
        const int rc = av_read_frame(s.audio->input.get(), s.packet.get());
        if (rc == AVERROR_EOF) {
            checkMedia(avcodec_send_packet(s.audio->decoder.get(), nullptr), "decode " + s.quoted);
            continue;
        }
        checkMedia(rc, "read " + s.quoted);
        const AVIOContext* io = s.audio->input.get()->pb;
        if (s.options.maxBytes > 0 && io && io->bytes_read > s.options.maxBytes) {
            av_packet_unref(s.packet.get());
            throw MediaError(AVERROR(EFBIG), "read " + s.quoted + " past " +
                                                 std::to_string(s.options.maxBytes) + " bytes");
        }
        // Every decoded frame is taken before the next packet goes in, so sending cannot be
        // refused with EAGAIN.
        const int sent = s.packet->stream_index == s.audio->stream
                             ? avcodec_send_packet(s.audio->decoder.get(), s.packet.get())
                             : 0;
        av_packet_unref(s.packet.get());
        checkMedia(sent, "decode " + s.quoted);
    }
    return s.out;
}

}  // namespace mirvo::platform
