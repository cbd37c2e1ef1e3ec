#include "FrameGrabber.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "FramePictures.h"
#include "MediaError.h"
#include "MediaHandles.h"
#include "VideoDecoder.h"
#include "VideoStream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace mirvo::platform {

namespace {

// Times are compared with this much slack, so that a time computed as index / rate still finds
// the frame stored at that index.
constexpr double kSlack = 1e-6;

// In a movie of stand-alone frames, how far ahead a request may lie and still be reached by
// reading on, its packets passed over undecoded, rather than by a seek. Playing asks for every
// frame or every other one; a jump further than this is a skip, and a seek costs less than
// reading the packets of a large frame (a ProRes master's) one after another.
constexpr double kReadOnReach = 0.5;

QSize fitted(QSize stored, QSize box) {
    if (stored.isEmpty()) return stored;
    double scale = 1;
    if (box.width() > 0) scale = std::min(scale, box.width() / double(stored.width()));
    if (box.height() > 0) scale = std::min(scale, box.height() / double(stored.height()));
    if (scale >= 1) return stored;
    return QSize(std::max(1, static_cast<int>(std::lround(stored.width() * scale))),
                 std::max(1, static_cast<int>(std::lround(stored.height() * scale))));
}

// Whether every frame of the stream decodes on its own and frames are stored in the order they
// are shown: a codec that knows no other kind, or a stream whose index marks every frame a key
// frame and that holds no frames back for reordering.
bool standAloneFrames(AVStream& stream) {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(stream.codecpar->codec_id);
    if (descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY)) return true;
    if (stream.codecpar->video_delay > 0) return false;
    const int entries = avformat_index_get_entries_count(&stream);
    if (entries <= 0) return false;
    for (int k = 0; k < entries; ++k) {
        const AVIndexEntry* e = avformat_index_get_entry(&stream, k);
        if (!e || !(e->flags & AVINDEX_KEYFRAME)) return false;
    }
    return true;
}

}  // namespace

struct FrameGrabber::State {
    std::filesystem::path file;
    InputFormat input;
    CodecContext codec;
    int stream = -1;
    AVRational timeBase{0, 1};
    double frameDuration = 0;
    QSize size;
    QSize pictureSize;
    double tolerance = 0;
    Packet packet;
    Work work;

    // Frames that stand alone are read as packets and only the one shown is decoded: `shown` and
    // `ahead` below are then packets (`shownPacket`, `aheadPacket`), `shown` decoded on demand.
    bool standAlone = false;
    Packet shownPacket;
    Packet aheadPacket;
    bool shownDecoded = false;
    bool shownBroken = false;

    // The last frame decoded at or before the last request, and the one after it, decoded to
    // find out that it comes later.
    Frame shown;
    Frame ahead;
    bool hasShown = false;
    bool hasAhead = false;
    double shownTime = 0;
    double aheadTime = 0;
    // Decoding goes on from here: the frames before `reach` have all been seen since the last
    // seek. Nothing is positioned before the first request.
    bool positioned = false;
    double reach = 0;
    bool drained = false;  // the decoder has given its last frame
    bool endLooked = false;
    std::optional<double> storedEnd;
    double lastSent = 0;  // the time of the last packet sent
    // Times of packets the decoder refused since the last seek: a request that falls on one of
    // them gets no picture rather than the frame before.
    std::vector<double> broken;

    // A request for the frame converted last (clicks close together) gives the same picture.
    QImage picture;
    double pictureTime = 0;
    bool hasPicture = false;
    FramePictures pictures{3};

    double seconds(std::int64_t ts) const { return static_cast<double>(ts) * av_q2d(timeBase); }
    std::int64_t ticks(double t) const {
        const double v = std::floor(t / av_q2d(timeBase) + kSlack);
        constexpr double kLimit = 9e18;
        return static_cast<std::int64_t>(std::clamp(v, -kLimit, kLimit));
    }

    double timeOf(const AVFrame& f) const {
        if (f.best_effort_timestamp == AV_NOPTS_VALUE) return shownTime + frameDuration;
        return seconds(f.best_effort_timestamp);
    }

    // When the stream's last frame, `shown`, stops showing: where the decoder's reading of the
    // file puts it (the pictures of a fragmented file carry no durations, and the average rate of
    // a screen that changes now and then tells nothing of the last one), else one frame on by
    // that rate. Looked up once.
    double end() {
        if (!endLooked) {
            try {
                storedEnd = VideoDecoder::picturesEnd(file);
            } catch (const MediaError&) {
                storedEnd.reset();
            }
            endLooked = true;
        }
        return storedEnd.value_or(shownTime + frameDuration);
    }

    // Positions the file at the key frame at or before `t`, or at its start when that fails.
    // False when neither works.
    bool seek(double t) {
        ++work.seeks;
        int rc = av_seek_frame(input.get(), stream, ticks(t), AVSEEK_FLAG_BACKWARD);
        if (rc < 0) {
            const AVStream& st = *input->streams[stream];
            const std::int64_t start = st.start_time != AV_NOPTS_VALUE ? st.start_time : 0;
            rc = avformat_seek_file(input.get(), stream, std::numeric_limits<std::int64_t>::min(),
                                    start, start, 0);
        }
        avcodec_flush_buffers(codec.get());
        av_packet_unref(shownPacket.get());
        av_packet_unref(aheadPacket.get());
        hasShown = hasAhead = false;
        drained = false;
        broken.clear();
        positioned = rc >= 0;
        reach = -std::numeric_limits<double>::infinity();
        return positioned;
    }

    // The time up to which the stream has been read since the last seek.
    double decodedUpTo() const { return hasAhead ? aheadTime : hasShown ? shownTime : reach; }

    // The key frame at or before `t` by the stream's index, when it lies after everything decoded
    // so far: seeking there skips decoding the frames in between.
    std::optional<double> keyFrameAhead(double t) const {
        AVStream* st = input->streams[stream];
        const int index = av_index_search_timestamp(st, ticks(t), AVSEEK_FLAG_BACKWARD);
        if (index < 0) return std::nullopt;
        const AVIndexEntry* entry = avformat_index_get_entry(st, index);
        if (!entry) return std::nullopt;
        const double key = seconds(entry->timestamp);
        if (key > decodedUpTo() + kSlack) return key;
        return std::nullopt;
    }

    // Whether a request at `t`, at or after everything read so far, is better served by a seek
    // than by reading on.
    bool jumpOnward(double t) const {
        if (standAlone) return t - decodedUpTo() > kReadOnReach;
        const std::optional<double> key = keyFrameAhead(t + tolerance);
        if (!key) return false;
        // A key frame at or before `t` is where decoding on would pass anyway. One shown a little
        // after `t` may answer for it, unless the frame shown at `t` lies a frame or two on, as it
        // does while playing.
        return *key <= t + kSlack || t - decodedUpTo() > tolerance;
    }

    // Decodes the next frame into `ahead` (reads the next packet, for stand-alone frames). False
    // once the stream has ended; a file that reads no further ends it too. Packets the decoder
    // refuses are noted and passed over.
    bool fetchAhead() {
        if (standAlone) return readAhead();
        while (!drained) {
            const int rc = avcodec_receive_frame(codec.get(), ahead.get());
            if (rc == 0) {
                ++work.decodedFrames;
                aheadTime = timeOf(*ahead);
                hasAhead = true;
                return true;
            }
            if (rc == AVERROR_EOF) {
                drained = true;
            } else {
                // After an error the decoder wants the next packet, as it does for more input.
                if (rc != AVERROR(EAGAIN)) broken.push_back(lastSent);
                feed();
            }
        }
        return false;
    }

    bool readAhead() {
        while (!drained) {
            if (av_read_frame(input.get(), aheadPacket.get()) < 0) {
                drained = true;
                break;
            }
            if (aheadPacket->stream_index != stream) {
                av_packet_unref(aheadPacket.get());
                continue;
            }
            const std::int64_t ts =
                aheadPacket->pts != AV_NOPTS_VALUE ? aheadPacket->pts : aheadPacket->dts;
            aheadTime = ts != AV_NOPTS_VALUE ? seconds(ts)
                        : hasShown           ? shownTime + frameDuration
                                             : 0;
            hasAhead = true;
            return true;
        }
        return false;
    }

    void feed() {
        for (;;) {
            if (av_read_frame(input.get(), packet.get()) < 0) {
                if (avcodec_send_packet(codec.get(), nullptr) < 0) drained = true;
                return;
            }
            if (packet->stream_index != stream) {
                av_packet_unref(packet.get());
                continue;
            }
            const std::int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (ts != AV_NOPTS_VALUE) lastSent = seconds(ts);
            const int rc = avcodec_send_packet(codec.get(), packet.get());
            av_packet_unref(packet.get());
            if (rc < 0 && rc != AVERROR(EAGAIN)) broken.push_back(lastSent);
            return;
        }
    }

    // `ahead` becomes the frame shown.
    void promote() {
        if (standAlone) {
            std::swap(shownPacket, aheadPacket);
            av_packet_unref(aheadPacket.get());
            shownDecoded = shownBroken = false;
        } else {
            std::swap(shown, ahead);
            av_frame_unref(ahead.get());
        }
        hasShown = true;
        hasAhead = false;
        shownTime = aheadTime;
    }

    // Decodes on until the next frame comes after `t`.
    void advance(double t) {
        for (;;) {
            if (hasAhead) {
                if (aheadTime > t + kSlack) break;
                promote();
                continue;
            }
            if (!fetchAhead()) break;
        }
        reach = std::max(reach, t);
    }

    // Whether the frame held shows at `t`, or, by the tolerance, starts a little after it.
    bool holds(double t) const {
        if (!hasShown) return false;
        if (t + kSlack < shownTime) return shownTime - t <= tolerance + kSlack;
        if (hasAhead) return t + kSlack < aheadTime;
        // Where the frame stops showing is not known until the next one is read.
        return drained || t <= reach + kSlack;
    }

    // Brings `shown` to the frame showing at `t` (or one the tolerance lets answer); false when
    // there is none.
    bool position(double t) {
        if (holds(t)) return true;
        const bool onward = positioned && t >= reach;
        if (onward && !jumpOnward(t)) {
            advance(t);
            return hasShown || firstWithinReach(t);
        }
        return jump(t);
    }

    // Before the first frame: it answers within the tolerance.
    bool firstWithinReach(double t) {
        if (hasShown || !hasAhead || aheadTime > t + tolerance + kSlack) return false;
        promote();
        reach = shownTime;
        return true;
    }

    bool jump(double t) {
        // A key frame a little after `t` spares decoding the frames before it; frames that stand
        // alone are sought exactly.
        if (!seek(standAlone ? t : t + tolerance)) return false;
        if (tolerance > 0 && fetchAhead() && aheadTime > t + kSlack &&
            aheadTime <= t + tolerance + kSlack) {
            promote();
            reach = shownTime;
            return true;
        }
        advance(t);
        // A key frame found by its decoding time may show after `t`, and frames shown before it
        // may follow it in the file: step back before the first frame seen until one precedes `t`
        // or the file has nothing earlier.
        while (!hasShown && hasAhead) {
            const double first = aheadTime;
            if (!seek(first - 2 * av_q2d(timeBase))) return false;
            advance(t);
            if (!hasShown && !(hasAhead && aheadTime < first - kSlack)) break;
        }
        return hasShown || firstWithinReach(t);
    }

    // Decodes the packet of the frame shown, for frames that stand alone. A decoder that holds
    // frames back gives it up when told the input has ended, and is then made ready for more.
    bool decodeShown() {
        if (shownDecoded) return true;
        if (shownBroken) return false;
        int rc = avcodec_send_packet(codec.get(), shownPacket.get());
        if (rc >= 0) {
            rc = avcodec_receive_frame(codec.get(), shown.get());
            if (rc == AVERROR(EAGAIN)) {
                avcodec_send_packet(codec.get(), nullptr);
                rc = avcodec_receive_frame(codec.get(), shown.get());
                avcodec_flush_buffers(codec.get());
            }
        }
        if (rc < 0) {
            avcodec_flush_buffers(codec.get());
            shownBroken = true;
            return false;
        }
        ++work.decodedFrames;
        shownDecoded = true;
        return true;
    }
};

FrameGrabber::FrameGrabber(const std::filesystem::path& file, const FrameGrabberOptions& options)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.file = file;
    const std::string quoted = quotedPath(file);
    s.input = openInputFormat(file);
    s.stream = videoStreamOnly(*s.input, quoted);
    AVStream& stream = *s.input->streams[s.stream];

    // Each request decodes a few frames from a seek: threads working on several frames at once
    // would first have to fill their pipeline. Slices of one frame are shared instead.
    s.codec = openVideoDecoder(stream, quoted, FF_THREAD_SLICE);

    s.timeBase = stream.time_base;
    s.frameDuration = frameDurationOf(stream);
    s.size = QSize(stream.codecpar->width, stream.codecpar->height);
    s.pictureSize = fitted(s.size, options.maxSize);
    s.tolerance = std::isfinite(options.tolerance) ? std::max(0.0, options.tolerance) : 0;
    s.standAlone = standAloneFrames(stream);
    s.packet = allocPacket();
    s.shownPacket = allocPacket();
    s.aheadPacket = allocPacket();
    s.shown = allocFrame();
    s.ahead = allocFrame();
}

FrameGrabber::~FrameGrabber() = default;
FrameGrabber::FrameGrabber(FrameGrabber&&) noexcept = default;
FrameGrabber& FrameGrabber::operator=(FrameGrabber&&) noexcept = default;

QSize FrameGrabber::size() const {
    return m_state->size;
}

QSize FrameGrabber::pictureSize() const {
    return m_state->pictureSize;
}

FrameGrabber::Work FrameGrabber::work() const {
    return m_state->work;
}

std::optional<QImage> FrameGrabber::frameAt(double seconds) {
    State& s = *m_state;
    if (!std::isfinite(seconds) || !s.position(seconds)) return std::nullopt;
    if (!s.hasAhead && s.drained && seconds >= s.end() + s.tolerance - kSlack) return std::nullopt;
    const bool missing = std::any_of(s.broken.begin(), s.broken.end(), [&](double b) {
        return b > s.shownTime + kSlack && b <= seconds + kSlack;
    });
    if (missing) return std::nullopt;
    if (s.hasPicture && s.pictureTime == s.shownTime) return s.picture;
    if (s.standAlone && !s.decodeShown()) return std::nullopt;
    try {
        s.picture = s.pictures.picture(*s.shown, s.pictureSize);
    } catch (const MediaError&) {
        s.hasPicture = false;
        return std::nullopt;
    }
    s.pictureTime = s.shownTime;
    s.hasPicture = true;
    return s.picture;
}

}  // namespace mirvo::platform
