#include "Remux.h"

#include <cstdint>
#include <string>
#include <system_error>

#include "MediaError.h"
#include "MediaHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

namespace mirvo::platform {

namespace {

// One input stream being copied: its file, the packet read ahead, and where it goes.
struct Source {
    InputFormat input;
    AVStream* stream = nullptr;
    AVStream* out = nullptr;
    Packet pending = allocPacket();
    bool ended = false;
    std::string quoted;

    Source(const std::filesystem::path& file, AVMediaType type, const char* kind)
        : input(openInputFormat(file)), quoted(quotedPath(file)) {
        for (unsigned i = 0; i < input->nb_streams && !stream; ++i)
            if (input->streams[i]->codecpar->codec_type == type) stream = input->streams[i];
        if (!stream)
            throw MediaError(AVERROR_STREAM_NOT_FOUND,
                             std::string("find ") + kind + " stream in " + quoted);
    }

    // Reads the next packet of the stream into `pending`, or marks the end.
    void advance() {
        av_packet_unref(pending.get());
        while (!ended) {
            const int rc = av_read_frame(input.get(), pending.get());
            if (rc == AVERROR_EOF) {
                ended = true;
                return;
            }
            checkMedia(rc, "read " + quoted);
            if (pending->stream_index == stream->index) return;
            av_packet_unref(pending.get());
        }
    }

    // The pending packet's decoding time, which orders packets in the file.
    std::int64_t time() const {
        return pending->dts != AV_NOPTS_VALUE ? pending->dts : pending->pts;
    }
};

AVStream* addCopyOf(AVFormatContext& output, const AVStream& in, const std::string& quoted) {
    AVStream* out = avformat_new_stream(&output, nullptr);
    if (!out) throw MediaStartError(AVERROR(ENOMEM), "add a stream to " + quoted);
    checkStart(avcodec_parameters_copy(out->codecpar, in.codecpar), "copy a stream to " + quoted);
    // The tag of the source container may mean nothing in MP4; the muxer picks its own.
    out->codecpar->codec_tag = 0;
    out->time_base = in.time_base;
    return out;
}

// The video's length in its own time base: the stream's duration when the container records
// one, else the whole file's.
std::int64_t durationOf(const Source& video) {
    if (video.stream->duration != AV_NOPTS_VALUE) return video.stream->duration;
    if (video.input->duration == AV_NOPTS_VALUE)
        throw MediaError(AVERROR_INVALIDDATA, "find the duration of " + video.quoted);
    return av_rescale_q(video.input->duration, AV_TIME_BASE_Q, video.stream->time_base);
}

void copyStreams(Source& video, Source& audio, const std::filesystem::path& destination) {
    const std::string quoted = quotedPath(destination);
    OutputFormat output = openOutputFormat(destination, "mp4");
    video.out = addCopyOf(*output, *video.stream, quoted);
    audio.out = addCopyOf(*output, *audio.stream, quoted);
    checkStart(avformat_write_header(output.get(), nullptr), "write the header of " + quoted);

    // Both files keep their own timestamps, so the audio lines up with the picture as it did in
    // its file; the video ends at its first timestamp plus its duration.
    const std::int64_t videoStart =
        video.stream->start_time != AV_NOPTS_VALUE ? video.stream->start_time : 0;
    const std::int64_t audioEnd = av_rescale_q(videoStart + durationOf(video),
                                               video.stream->time_base, audio.stream->time_base);

    video.advance();
    audio.advance();
    for (;;) {
        if (!audio.ended && audio.pending->pts != AV_NOPTS_VALUE &&
            audio.pending->pts >= audioEnd) {
            audio.ended = true;
            av_packet_unref(audio.pending.get());
        }
        if (video.ended && audio.ended) break;
        // Packets go out in time order, so that the file interleaves the two streams.
        const bool audioFirst =
            !audio.ended &&
            (video.ended || av_compare_ts(audio.time(), audio.stream->time_base, video.time(),
                                          video.stream->time_base) < 0);
        Source& next = audioFirst ? audio : video;
        AVPacket& packet = *next.pending;
        if (audioFirst && packet.pts != AV_NOPTS_VALUE && packet.duration > 0 &&
            packet.pts + packet.duration > audioEnd)
            packet.duration = audioEnd - packet.pts;  // the last sound ends with the picture
        av_packet_rescale_ts(&packet, next.stream->time_base, next.out->time_base);
        packet.stream_index = next.out->index;
        packet.pos = -1;
        checkMedia(av_interleaved_write_frame(output.get(), &packet), "write " + quoted);
        next.advance();
    }
    checkMedia(av_write_trailer(output.get()), "finish " + quoted);
}

}  // namespace

void remux(const std::filesystem::path& video, const std::filesystem::path& audio,
           const std::filesystem::path& destination) {
    Source videoSource(video, AVMEDIA_TYPE_VIDEO, "a video");
    Source audioSource(audio, AVMEDIA_TYPE_AUDIO, "an audio");
    std::error_code ignored;
    std::filesystem::remove(destination, ignored);
    try {
        copyStreams(videoSource, audioSource, destination);
    } catch (...) {
        std::filesystem::remove(destination, ignored);
        throw;
    }
}

}  // namespace mirvo::platform
