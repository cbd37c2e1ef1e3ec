#include "GifEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "MediaError.h"
#include "MediaHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace mirvo::platform {

namespace {

// GIF delays are whole hundredths of a second, and the GIF muxer takes each frame's delay from
// the difference between its packet time and the next one's in this base; the last frame's
// comes from its "final_delay" option. Every time here is counted in it.
constexpr AVRational kCentiseconds{1, 100};
// The longest delay a GIF holds: two bytes of hundredths.
constexpr std::int64_t kLongestDelay = 65535;

const AVFilter* filterNamed(const char* name) {
    const AVFilter* filter = avfilter_get_by_name(name);
    if (!filter) throw MediaError(AVERROR_FILTER_NOT_FOUND, std::string("find filter ") + name);
    return filter;
}

// The filter belongs to the graph.
AVFilterContext* addFilter(AVFilterGraph* graph, const char* filter, const char* name,
                           const std::string& args = {}) {
    AVFilterContext* context = nullptr;
    checkMedia(avfilter_graph_create_filter(&context, filterNamed(filter), name,
                                            args.empty() ? nullptr : args.c_str(), nullptr, graph),
               std::string("create filter ") + name);
    return context;
}

// A source of pictures of one size and pixel format.
AVFilterContext* addSource(AVFilterGraph* graph, const char* name, int width, int height,
                           int format) {
    const std::string args = "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
                             ":pix_fmt=" + std::to_string(format) + ":time_base=1/100" +
                             ":pixel_aspect=1/1";
    return addFilter(graph, "buffer", name, args);
}

void link(AVFilterContext* from, AVFilterContext* to, unsigned toPad = 0) {
    checkMedia(avfilter_link(from, 0, to, toPad), "link filters");
}

void releaseImage(void* opaque, std::uint8_t*) {
    delete static_cast<QImage*>(opaque);
}

// A read-only frame over the picture's own pixels, keeping them alive as long as a filter holds
// it: no copy of each picture on its way into the graph.
Frame frameOver(const QImage& picture, std::int64_t pts) {
    auto kept = std::make_unique<QImage>(picture);
    Frame frame = allocFrame();
    auto* pixels = const_cast<std::uint8_t*>(kept->constBits());
    frame->buf[0] = av_buffer_create(pixels, static_cast<std::size_t>(kept->sizeInBytes()),
                                     releaseImage, kept.get(), AV_BUFFER_FLAG_READONLY);
    if (!frame->buf[0]) throw MediaError(AVERROR(ENOMEM), "wrap a picture");
    kept.release();
    frame->data[0] = pixels;
    frame->linesize[0] = static_cast<int>(picture.bytesPerLine());
    frame->width = picture.width();
    frame->height = picture.height();
    // Format_RGB32 is 0xffRRGGBB in native byte order, which FFmpeg's RGB32 names.
    frame->format = AV_PIX_FMT_RGB32;
    frame->pts = pts;
    return frame;
}

}  // namespace

struct GifEncoder::State {
    enum class Stage { palette, frames, finished };

    std::filesystem::path file;
    std::string quoted;
    double fps = 1;
    QSize size;
    Stage stage = Stage::palette;
    std::int64_t pictures = 0;  // pushed into the current pass
    std::int64_t written = 0;   // frames handed to the encoder

    FilterGraph graph;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    Frame filtered = allocFrame();

    CodecContext encoder;
    OutputFormat output;
    AVStream* stream = nullptr;
    Packet packet = allocPacket();

    // The hundredth at which frame `index` starts: its exact time rounded, so that the delays
    // take turns at rounding up and down and add up to the clip's length (at 15 fps: 7, 6, 7,
    // ...) instead of each being rounded alike and the error growing with every frame. Every
    // delay is at least one hundredth and at most the longest a GIF holds.
    std::int64_t startOf(std::int64_t index) const {
        const double period = 100 / fps;
        if (period <= 1) return index;
        if (period >= static_cast<double>(kLongestDelay)) return index * kLongestDelay;
        return std::llround(100 * static_cast<double>(index) / fps);
    }

    int delayOf(std::int64_t index) const {
        return static_cast<int>(startOf(index + 1) - startOf(index));
    }

    void require(Stage wanted, const char* call) const {
        if (stage != wanted)
            throw std::logic_error(std::string("GifEncoder::") + call + " out of turn");
    }

    // Opaque RGB32 pictures of the GIF's size: the first one sets it.
    QImage prepared(const QImage& image) {
        if (image.isNull()) throw std::invalid_argument("GifEncoder: a null picture");
        if (size.isEmpty()) size = image.size();
        if (image.size() != size)
            throw std::invalid_argument(
                "GifEncoder: a picture of " + std::to_string(image.width()) + "x" +
                std::to_string(image.height()) + " in a GIF of " + std::to_string(size.width()) +
                "x" + std::to_string(size.height()));
        return image.format() == QImage::Format_RGB32 ? image
                                                      : image.convertToFormat(QImage::Format_RGB32);
    }

    // Pushing without pulling would queue every picture inside the graph; each push is followed
    // by taking all that the graph can give.
    void push(const QImage& picture, const std::string& context) {
        Frame frame = frameOver(picture, startOf(pictures));
        checkMedia(av_buffersrc_add_frame(source, frame.get()), context);
        ++pictures;
    }

    // The next filtered frame into `filtered`; false when the graph needs more input or has ended.
    bool pull(const std::string& context) {
        const int rc = av_buffersink_get_frame(sink, filtered.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return false;
        checkMedia(rc, context);
        return true;
    }

    void startPalette() {
        graph = allocFilterGraph();
        source = addSource(graph.get(), "pictures", size.width(), size.height(), AV_PIX_FMT_RGB32);
        // Defaults as the ffmpeg command line has them: 256 colours, one kept for transparency
        // (which the GIF encoder uses for pixels that do not change), counted over all frames.
        AVFilterContext* palette = addFilter(graph.get(), "palettegen", "palette");
        sink = addFilter(graph.get(), "buffersink", "out");
        link(source, palette);
        link(palette, sink);
        checkMedia(avfilter_graph_config(graph.get(), nullptr), "configure palette filters");
    }

    // The write pass's graph: pictures and the finished palette into paletteuse.
    void startMapping(const AVFrame& palette) {
        graph = allocFilterGraph();
        source = addSource(graph.get(), "pictures", size.width(), size.height(), AV_PIX_FMT_RGB32);
        AVFilterContext* colours =
            addSource(graph.get(), "palette", palette.width, palette.height, palette.format);
        // Sierra-2-4A dithering, the command line's default.
        AVFilterContext* mapping = addFilter(graph.get(), "paletteuse", "map");
        sink = addFilter(graph.get(), "buffersink", "out");
        link(source, mapping, 0);
        link(colours, mapping, 1);
        link(mapping, sink);
        checkMedia(avfilter_graph_config(graph.get(), nullptr), "configure palette mapping");

        // paletteuse keeps using its last palette once that input has ended.
        Frame copy = allocFrame();
        checkMedia(av_frame_ref(copy.get(), &palette), "keep the palette");
        copy->pts = 0;
        checkMedia(av_buffersrc_add_frame(colours, copy.get()), "use the palette");
        checkMedia(av_buffersrc_add_frame(colours, nullptr), "use the palette");
        pictures = 0;
    }

    void openFile() {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
        if (!codec) throw MediaError(AVERROR_ENCODER_NOT_FOUND, "find the GIF encoder");
        encoder = allocCodecContext(codec);
        encoder->width = size.width();
        encoder->height = size.height();
        encoder->pix_fmt = AV_PIX_FMT_PAL8;
        encoder->time_base = kCentiseconds;
        checkMedia(avcodec_open2(encoder.get(), codec, nullptr), "open the GIF encoder");

        output = openOutputFormat(file, "gif");
        stream = avformat_new_stream(output.get(), nullptr);
        if (!stream) throw MediaError(AVERROR(ENOMEM), "add a stream to " + quoted);
        checkMedia(avcodec_parameters_from_context(stream->codecpar, encoder.get()),
                   "describe the stream of " + quoted);
        stream->time_base = kCentiseconds;
        // Loop count 0 is "for ever" in the application extension the muxer writes.
        checkMedia(av_opt_set_int(output->priv_data, "loop", 0, 0), "set the loop of " + quoted);
        checkMedia(avformat_write_header(output.get(), nullptr), "write " + quoted);
    }

    // Encodes the frames the graph gives, each at its own start.
    void encodeFiltered(const std::string& context) {
        while (pull(context)) {
            filtered->pts = startOf(written);
            ++written;
            const int rc = avcodec_send_frame(encoder.get(), filtered.get());
            av_frame_unref(filtered.get());
            checkMedia(rc, "encode " + quoted);
            writePackets();
        }
    }

    void writePackets() { writeEncodedPackets(*encoder, *output, *stream, *packet, quoted); }
};

GifEncoder::GifEncoder(const std::filesystem::path& file, double fps)
    : m_state(std::make_unique<State>()) {
    if (!(fps > 0) || !std::isfinite(fps))
        throw std::invalid_argument("GifEncoder: frame rate " + std::to_string(fps));
    m_state->file = file;
    m_state->quoted = quotedPath(file);
    m_state->fps = fps;
}

GifEncoder::~GifEncoder() = default;
GifEncoder::GifEncoder(GifEncoder&&) noexcept = default;
GifEncoder& GifEncoder::operator=(GifEncoder&&) noexcept = default;

void GifEncoder::addToPalette(const QImage& image) {
    State& s = *m_state;
    s.require(State::Stage::palette, "addToPalette");
    const bool first = !s.graph;
    const QImage picture = s.prepared(image);
    if (first) s.startPalette();
    const std::string context = "gather the colours of " + s.quoted;
    s.push(picture, context);
    // palettegen gives its palette only at the end; pulling makes it take the picture now.
    while (s.pull(context)) av_frame_unref(s.filtered.get());
}

void GifEncoder::beginFrames() {
    State& s = *m_state;
    s.require(State::Stage::palette, "beginFrames");
    if (!s.graph) throw std::logic_error("GifEncoder::beginFrames before any picture");
    const std::string context = "make the palette of " + s.quoted;
    checkMedia(av_buffersrc_add_frame(s.source, nullptr), context);
    if (!s.pull(context)) throw MediaError(AVERROR_BUG, context);
    const Frame palette = allocFrame();
    av_frame_move_ref(palette.get(), s.filtered.get());
    s.startMapping(*palette);
    s.openFile();
    s.stage = State::Stage::frames;
}

void GifEncoder::append(const QImage& image) {
    State& s = *m_state;
    s.require(State::Stage::frames, "append");
    const std::string context = "map the colours of " + s.quoted;
    s.push(s.prepared(image), context);
    s.encodeFiltered(context);
}

void GifEncoder::finish() {
    State& s = *m_state;
    s.require(State::Stage::frames, "finish");
    const std::string context = "map the colours of " + s.quoted;
    checkMedia(av_buffersrc_add_frame(s.source, nullptr), context);
    s.encodeFiltered(context);
    checkMedia(avcodec_send_frame(s.encoder.get(), nullptr), "encode " + s.quoted);
    s.writePackets();
    // The muxer reads the last frame's delay only now, when it writes that frame.
    checkMedia(av_opt_set_int(s.output->priv_data, "final_delay",
                              s.delayOf(std::max<std::int64_t>(s.written - 1, 0)), 0),
               "set the last delay of " + s.quoted);
    checkMedia(av_write_trailer(s.output.get()), "write " + s.quoted);
    // Closing flushes the last bytes, where a full disk shows.
    checkMedia(avio_closep(&s.output->pb), "write " + s.quoted);
    s.stage = State::Stage::finished;
    s.output.reset();
    s.encoder.reset();
    s.graph.reset();
}

QSize GifEncoder::size() const {
    return m_state->size;
}

int GifEncoder::frameDelay(std::int64_t index) const {
    return m_state->delayOf(index);
}

}  // namespace mirvo::platform
