#include "AacWriter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "MediaError.h"
#include "MediaHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace mirvo::platform {

void writeAacFile(const std::filesystem::path& file,
                  std::span<const std::span<const float>> channels, int sampleRate,
                  std::int64_t bitRate) {
    const std::string quoted = quotedPath(file);
    const std::size_t frames = channels.empty() ? 0 : channels.front().size();
    if (channels.empty() || sampleRate < 1 || bitRate < 1 ||
        std::any_of(channels.begin(), channels.end(),
                    [&](std::span<const float> c) { return c.size() != frames; }))
        throw MediaError(AVERROR(EINVAL), "write " + quoted + ": channels, rate or bit rate");

    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec) throw MediaError(AVERROR_ENCODER_NOT_FOUND, "find the AAC encoder");
    CodecContext encoder = allocCodecContext(codec);
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;  // the only format the native encoder takes
    encoder->sample_rate = sampleRate;
    av_channel_layout_default(&encoder->ch_layout, static_cast<int>(channels.size()));
    encoder->bit_rate = bitRate;
    encoder->time_base = AVRational{1, sampleRate};

    OutputFormat output = openOutputFormat(file, "ipod");
    // MPEG-4 files keep the decoder configuration in the sample description, not in the stream.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    checkMedia(avcodec_open2(encoder.get(), codec, nullptr), "open the AAC encoder for " + quoted);

    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (!stream) throw MediaError(AVERROR(ENOMEM), "add a stream to " + quoted);
    checkMedia(avcodec_parameters_from_context(stream->codecpar, encoder.get()),
               "describe the audio of " + quoted);
    stream->time_base = encoder->time_base;
    checkMedia(avformat_write_header(output.get(), nullptr), "write the header of " + quoted);

    Frame frame = allocFrame();
    Packet packet = allocPacket();
    const auto frameSize = static_cast<std::size_t>(encoder->frame_size);
    for (std::size_t first = 0; first < frames; first += frameSize) {
        const std::size_t count = std::min(frameSize, frames - first);
        // A fresh buffer every time: the encoder may still hold a reference to the last one.
        av_frame_unref(frame.get());
        frame->format = encoder->sample_fmt;
        frame->sample_rate = sampleRate;
        frame->nb_samples = static_cast<int>(count);
        checkMedia(av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout),
                   "encode " + quoted);
        checkMedia(av_frame_get_buffer(frame.get(), 0), "allocate audio for " + quoted);
        for (std::size_t c = 0; c < channels.size(); ++c)
            std::memcpy(frame->extended_data[c], channels[c].data() + first, count * sizeof(float));
        frame->pts = static_cast<std::int64_t>(first);
        checkMedia(avcodec_send_frame(encoder.get(), frame.get()), "encode " + quoted);
        writeEncodedPackets(*encoder, *output, *stream, *packet, quoted);
    }
    checkMedia(avcodec_send_frame(encoder.get(), nullptr), "encode " + quoted);
    writeEncodedPackets(*encoder, *output, *stream, *packet, quoted);
    checkMedia(av_write_trailer(output.get()), "finish " + quoted);
}

}  // namespace mirvo::platform
