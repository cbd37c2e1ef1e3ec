#include "VideoDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>
#include <string>

#include "FramePictures.h"
#include "MediaError.h"
#include "MediaHandles.h"
#include "VideoStream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace mirvo::platform {

namespace {

// The end the file states for the stream, or its container's when the stream has none. A length
// guessed from the bit rate is no statement.
std::optional<double> statedEnd(const AVFormatContext& input, const AVStream& stream) {
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
        // Summed as doubles: a damaged file's numbers may overflow a sum of integers.
        const double start =
            stream.start_time != AV_NOPTS_VALUE ? static_cast<double>(stream.start_time) : 0;
        return (start + static_cast<double>(stream.duration)) * av_q2d(stream.time_base);
    }
    if (input.duration != AV_NOPTS_VALUE && input.duration > 0 &&
        input.duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        const double start =
            input.start_time != AV_NOPTS_VALUE ? static_cast<double>(input.start_time) : 0;
        return (start + static_cast<double>(input.duration)) / AV_TIME_BASE;
    }
    return std::nullopt;
}

// How close to a stated end an index's last picture lies when the index lists them all: one frame
// before it, a few more where frames are reordered.
constexpr double kIndexReach = 0.25;

// What the stream's index says of the pictures stored. A QuickTime or MP4 file lists every sample
// (fragments included) when it is opened; other demuxers list only what they have read so far.
struct IndexedPictures {
    bool cut = false;  // a picture it lists lies beyond the end of the file
    // When cut: the time of the first picture missing, 0 when none is stored; else the time of
    // the last picture listed.
    double end = 0;
};

IndexedPictures indexedPictures(AVFormatContext& input, AVStream& stream) {
    const int entries = avformat_index_get_entries_count(&stream);
    const std::int64_t fileSize = input.pb ? avio_size(input.pb) : -1;
    const double unit = av_q2d(stream.time_base);
    if (entries <= 0 || fileSize <= 0) return {false, -1};
    for (int k = 0; k < entries; ++k) {
        const AVIndexEntry* e = avformat_index_get_entry(&stream, k);
        // A position not known (negative) tells nothing.
        if (e && e->pos >= 0 && e->pos > fileSize - e->size)
            return {true, k == 0 ? 0 : static_cast<double>(e->timestamp) * unit};
    }
    const AVIndexEntry* last = avformat_index_get_entry(&stream, entries - 1);
    return {false, last ? static_cast<double>(last->timestamp) * unit : -1};
}

// The end of the stream's last packet, reading the file's packets without decoding them.
// Only that stream's packets are read (see videoStreamOnly).
std::optional<double> scannedEnd(AVFormatContext& input, int stream, double frameDuration) {
    const double unit = av_q2d(input.streams[stream]->time_base);
    Packet packet = allocPacket();
    std::optional<double> end;
    while (av_read_frame(&input, packet.get()) >= 0) {
        if (packet->stream_index == stream) {
            const std::int64_t t = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (t != AV_NOPTS_VALUE) {
                const double shown = packet->duration > 0
                                         ? static_cast<double>(packet->duration) * unit
                                         : frameDuration;
                end = std::max(end.value_or(0), static_cast<double>(t) * unit + shown);
            }
        }
        av_packet_unref(packet.get());
    }
    return end;
}

}  // namespace

struct VideoDecoder::State {
    InputFormat input;
    CodecContext codec;
    int stream = -1;
    AVRational timeBase{0, 1};
    double frameDuration = 0;  // for a frame that comes without a timestamp
    QSize size;
    Packet packet;
    Frame frame;
    double lastTime = 0;
    bool started = false;
    // In a codec whose every frame stands alone, a packet equal to the one before it decodes to the
    // same picture: that picture is handed out again instead of converting it once more, and a
    // caller can tell by its cacheKey that nothing changed. A still screen is most of a recording.
    bool intraOnly = false;
    Packet previous;                   // the stream's last packet, its data shared
    std::deque<std::int64_t> repeats;  // times (pts) of packets equal to their predecessor
    // Such a packet read while the decoder holds no frame back is not decoded at all: its picture
    // is the one just handed out. Decoding threads hold a few frames back, so only those read
    // with nothing outstanding can skip the queue.
    int outstanding = 0;                  // packets sent whose frames have not come out yet
    std::optional<std::int64_t> skipped;  // the time (pts) of a packet not decoded
    QImage lastPicture;
    bool ended = false;
    // Enough for the frames a reader holds ahead and its caller keeps in flight.
    FramePictures pictures{8};

    // Gives the decoder its next packet of the stream, or the end of input once the file reads no
    // further (a damaged tail included, so that the frames already inside still come out). False
    // when the decoder refuses the packet.
    bool feed() {
        for (;;) {
            if (av_read_frame(input.get(), packet.get()) < 0)
                return avcodec_send_packet(codec.get(), nullptr) >= 0;
            const bool ours = packet->stream_index == stream;
            if (!ours) {
                av_packet_unref(packet.get());
                continue;
            }
            const bool repeated = intraOnly && packet->pts != AV_NOPTS_VALUE &&
                                  packet->size == previous->size && packet->size > 0 &&
                                  std::memcmp(packet->data, previous->data,
                                              static_cast<std::size_t>(packet->size)) == 0;
            int rc = 0;
            if (repeated && outstanding == 0 && !lastPicture.isNull()) {
                skipped = packet->pts;
            } else {
                if (repeated) repeats.push_back(packet->pts);
                rc = avcodec_send_packet(codec.get(), packet.get());
                if (rc >= 0) ++outstanding;
            }
            av_packet_unref(previous.get());
            av_packet_move_ref(previous.get(), packet.get());
            return rc >= 0;
        }
    }

    double timeOf(const AVFrame& f) const {
        if (f.best_effort_timestamp == AV_NOPTS_VALUE)
            return started ? lastTime + frameDuration : 0;
        return static_cast<double>(f.best_effort_timestamp) * av_q2d(timeBase);
    }

    // The picture of a decoded frame: the previous one again when its packet repeated the
    // previous packet.
    QImage nextPicture(const AVFrame& f) {
        while (!repeats.empty() && repeats.front() < f.pts) repeats.pop_front();
        const bool repeated = !repeats.empty() && repeats.front() == f.pts;
        if (repeated) repeats.pop_front();
        if (!repeated || lastPicture.width() != f.width || lastPicture.height() != f.height)
            lastPicture = pictures.picture(f);
        return lastPicture;
    }
};

VideoDecoder::VideoDecoder(const std::filesystem::path& file) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    const std::string quoted = quotedPath(file);
    s.input = openInputFormat(file);
    s.stream = videoStreamOnly(*s.input, quoted);
    const AVStream& stream = *s.input->streams[s.stream];

    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(stream.codecpar->codec_id);
    s.intraOnly = descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY);
    // Threads on several frames at once hold frames back, and a repeated packet can skip its
    // decoding only while none is held back: in a codec whose frames stand alone and come in
    // slices, the threads share the slices of one frame instead.
    const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
    const bool slices =
        s.intraOnly && decoder && (decoder->capabilities & AV_CODEC_CAP_SLICE_THREADS) != 0;
    s.codec = openVideoDecoder(stream, quoted, slices ? FF_THREAD_SLICE : 0);

    s.timeBase = stream.time_base;
    s.frameDuration = frameDurationOf(stream);
    s.size = QSize(stream.codecpar->width, stream.codecpar->height);
    s.packet = allocPacket();
    s.previous = allocPacket();
    s.frame = allocFrame();
}

VideoDecoder::~VideoDecoder() = default;
VideoDecoder::VideoDecoder(VideoDecoder&&) noexcept = default;
VideoDecoder& VideoDecoder::operator=(VideoDecoder&&) noexcept = default;

QSize VideoDecoder::size() const {
    return m_state->size;
}

std::optional<double> VideoDecoder::picturesEnd(const std::filesystem::path& file) {
    // A time base of a damaged file can make any of the answers below no number.
    const auto plausible = [](std::optional<double> end) -> std::optional<double> {
        if (end && std::isfinite(*end) && *end > 0) return end;
        return std::nullopt;
    };
    InputFormat input = openInputFormat(file);
    const int index = videoStreamOnly(*input, quotedPath(file));
    AVStream& stream = *input->streams[index];
    const IndexedPictures stored = indexedPictures(*input, stream);
    const std::optional<double> stated = plausible(statedEnd(*input, stream));
    if (stored.cut) return plausible(stated ? std::min(*stated, stored.end) : stored.end);
    // A stated length is a header written before the pictures, which a file cut short keeps,
    // unless an index of every picture bears it out: else only the packets tell.
    if (stated && stored.end + kIndexReach >= *stated) return stated;
    return plausible(scannedEnd(*input, index, frameDurationOf(stream)));
}

bool VideoDecoder::readsWhole(const std::filesystem::path& file) noexcept {
    try {
        VideoDecoder decoder(file);
        const State& s = *decoder.m_state;
        if (indexedPictures(*s.input, *s.input->streams[s.stream]).cut) return false;
        return decoder.next().has_value();
    } catch (...) {
        return false;
    }
}

std::optional<DecodedFrame> VideoDecoder::next() {
    State& s = *m_state;
    while (!s.ended) {
        if (s.skipped) {
            // Every frame before it has come out: the picture handed out last is its own.
            DecodedFrame out{s.lastPicture, static_cast<double>(*s.skipped) * av_q2d(s.timeBase)};
            s.skipped.reset();
            s.lastTime = out.time;
            return out;
        }
        const int rc = avcodec_receive_frame(s.codec.get(), s.frame.get());
        if (rc == 0) {
            if (s.outstanding > 0) --s.outstanding;
            try {
                DecodedFrame out{s.nextPicture(*s.frame), s.timeOf(*s.frame)};
                av_frame_unref(s.frame.get());
                s.lastTime = out.time;
                s.started = true;
                return out;
            } catch (const MediaError&) {
                // A picture that cannot be converted is a decoding problem like any other.
                av_frame_unref(s.frame.get());
                s.ended = true;
            }
        } else if (rc != AVERROR(EAGAIN) || !s.feed()) {
            // The end of the stream, or an error, which ends it as well.
            s.ended = true;
        }
    }
    return std::nullopt;
}

}  // namespace mirvo::platform
