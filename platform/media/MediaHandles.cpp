#include "MediaHandles.h"

#include "MediaError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <mutex>
#include <string_view>

namespace mirvo::platform {

void InputFormatClose::operator()(AVFormatContext* p) const noexcept {
    avformat_close_input(&p);
}
void OutputFormatClose::operator()(AVFormatContext* p) const noexcept {
    if (!p) return;
    if (!(p->oformat->flags & AVFMT_NOFILE)) avio_closep(&p->pb);
    avformat_free_context(p);
}
void CodecContextFree::operator()(AVCodecContext* p) const noexcept {
    avcodec_free_context(&p);
}
void FrameFree::operator()(AVFrame* p) const noexcept {
    av_frame_free(&p);
}
void PacketFree::operator()(AVPacket* p) const noexcept {
    av_packet_free(&p);
}
void ResamplerFree::operator()(SwrContext* p) const noexcept {
    swr_free(&p);
}
Dictionary::~Dictionary() {
    av_dict_free(&p);
}

void FilterGraphFree::operator()(AVFilterGraph* p) const noexcept {
    avfilter_graph_free(&p);
}
void ScalerFree::operator()(SwsContext* p) const noexcept {
    sws_freeContext(p);
}

namespace {

template <class T>
T* orOutOfMemory(T* p, std::string_view what) {
    if (!p) throw MediaError(AVERROR(ENOMEM), what);
    return p;
}

// The "file:" protocol keeps a name with a colon from being read as a protocol of its own.
std::string fileUrl(const std::filesystem::path& file) {
    return "file:" + file.string();
}

const char* nameOf(AVPixelFormat format) {
    const char* name = av_get_pix_fmt_name(format);
    return name ? name : "an unknown pixel format";
}

// FFmpeg's libraries write to stderr at "info" level by default: x264 alone prints a dozen lines
// of statistics after every export. Warnings and errors (a damaged file) still come through.
void keepLibrariesQuiet() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_WARNING); });
}

}  // namespace

InputFormat openInputFormat(const std::filesystem::path& file, const char* formats) {
    keepLibrariesQuiet();
    const std::string quoted = quotedPath(file);
    AVFormatContext* raw = nullptr;
    const std::string url = fileUrl(file);
    Dictionary options;
    if (formats) {
        checkMedia(av_dict_set(&options.p, "format_whitelist", formats, 0), "open " + quoted);
        checkMedia(av_dict_set(&options.p, "protocol_whitelist", "file", 0), "open " + quoted);
    }
    // On failure avformat_open_input frees the context itself.
    checkMedia(avformat_open_input(&raw, url.c_str(), nullptr, &options.p), "open " + quoted);
    InputFormat input(raw);
    checkMedia(avformat_find_stream_info(input.get(), nullptr), "read the streams of " + quoted);
    return input;
}

OutputFormat openOutputFormat(const std::filesystem::path& file, const char* formatName) {
    keepLibrariesQuiet();
    const std::string quoted = quotedPath(file);
    AVFormatContext* raw = nullptr;
    const std::string url = fileUrl(file);
    checkMedia(avformat_alloc_output_context2(&raw, nullptr, formatName, url.c_str()),
               "choose a container for " + quoted);
    OutputFormat output(raw);
    // With the index behind the media data, as the muxer has it by default, a browser or a chat
    // app must fetch the whole movie before it can start playing it. Moving the index to the
    // front costs one more pass over the file when it is finished.
    if (std::string_view(formatName) == "mp4")
        checkMedia(av_opt_set(output->priv_data, "movflags", "+faststart", 0),
                   "put the index first in " + quoted);
    if (!(output->oformat->flags & AVFMT_NOFILE))
        checkMedia(avio_open(&output->pb, url.c_str(), AVIO_FLAG_WRITE), "create " + quoted);
    return output;
}

CodecContext allocCodecContext(const AVCodec* codec) {
    keepLibrariesQuiet();
    return CodecContext(orOutOfMemory(avcodec_alloc_context3(codec), "allocate codec context"));
}

Frame allocFrame() {
    return Frame(orOutOfMemory(av_frame_alloc(), "allocate frame"));
}

Packet allocPacket() {
    return Packet(orOutOfMemory(av_packet_alloc(), "allocate packet"));
}

Resampler makeResampler(const AVChannelLayout& outLayout, int outFormat, int outRate,
                        const AVChannelLayout& inLayout, int inFormat, int inRate,
                        std::span<const double> matrix) {
    SwrContext* raw = nullptr;
    // swr_alloc_set_opts2 frees what it allocated when it fails. It only copies the layouts,
    // though FFmpeg 5.1 declares them non-const.
    checkMedia(swr_alloc_set_opts2(&raw, const_cast<AVChannelLayout*>(&outLayout),
                                   static_cast<AVSampleFormat>(outFormat), outRate,
                                   const_cast<AVChannelLayout*>(&inLayout),
                                   static_cast<AVSampleFormat>(inFormat), inRate, 0, nullptr),
               "configure resampler");
    Resampler resampler(raw);
    if (!matrix.empty()) {
        if (matrix.size() != static_cast<std::size_t>(outLayout.nb_channels) *
                                 static_cast<std::size_t>(inLayout.nb_channels))
            throw MediaError(AVERROR(EINVAL), "configure resampler: channel matrix size");
        checkMedia(swr_set_matrix(resampler.get(), matrix.data(), inLayout.nb_channels),
                   "set the channel matrix");
    }
    checkMedia(swr_init(resampler.get()), "initialise resampler");
    return resampler;
}

namespace {

Scaler configuredScaler(int inWidth, int inHeight, AVPixelFormat in, int outWidth, int outHeight,
                        AVPixelFormat out, int flags, int colorspace, bool fullRange, int threads) {
    // Left to choose its thread count on a single core, swscale (5.1) sets the context up twice
    // and loses the first set-up, 944 bytes each time: one thread is asked for by name there.
    if (threads == 0 && av_cpu_count() <= 1) threads = 1;
    Scaler scaler(orOutOfMemory(sws_alloc_context(), "allocate a scaler"));
    SwsContext* c = scaler.get();
    const bool set = av_opt_set_int(c, "srcw", inWidth, 0) >= 0 &&
                     av_opt_set_int(c, "srch", inHeight, 0) >= 0 &&
                     av_opt_set_int(c, "dstw", outWidth, 0) >= 0 &&
                     av_opt_set_int(c, "dsth", outHeight, 0) >= 0 &&
                     av_opt_set_int(c, "src_format", in, 0) >= 0 &&
                     av_opt_set_int(c, "dst_format", out, 0) >= 0 &&
                     av_opt_set_int(c, "sws_flags", flags, 0) >= 0 &&
                     av_opt_set_int(c, "threads", threads, 0) >= 0;
    // Refused sizes and formats are the usual reason; swscale does not say which.
    if (!set || sws_init_context(c, nullptr, nullptr) < 0)
        throw MediaError(AVERROR(EINVAL),
                         std::string("convert ") + nameOf(in) + " at " + std::to_string(inWidth) +
                             "x" + std::to_string(inHeight) + " to " + nameOf(out) + " at " +
                             std::to_string(outWidth) + "x" + std::to_string(outHeight));
    // The range describes the YUV side; swscale ignores it on the RGB side, which gets the same.
    const int* coefficients = sws_getCoefficients(colorspace);
    const int range = fullRange ? 1 : 0;
    if (sws_setColorspaceDetails(c, coefficients, range, coefficients, range, 0, 1 << 16, 1 << 16) <
        0)
        throw MediaError(AVERROR(ENOSYS), "set the scaler's colour matrix");
    return scaler;
}

}  // namespace

Scaler makeScaler(int width, int height, int inFormat, int outFormat, int colorspace,
                  bool fullRange, int threads, int outWidth, int outHeight) {
    const bool resized =
        outWidth > 0 && outHeight > 0 && (outWidth != width || outHeight != height);
    if (!resized) {
        outWidth = width;
        outHeight = height;
    }
    // Full chroma on both sides: subsampled chroma is filtered from, and interpolated back to,
    // every pixel, which keeps coloured edges of text and UI from bleeding by a pixel. Accurate
    // rounding is left out: it made a 1080p yuv420p picture 35 times slower to turn into RGB. A
    // picture made smaller averages the pixels each output pixel covers: interpolating filters
    // alias the thin lines of a screen into broken ones.
    // Slice threads on every core by default: full-chroma conversion of a 1080p picture takes
    // 9 ms on one.
    const int flags = (resized ? SWS_AREA : SWS_BICUBIC) | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;
    return configuredScaler(width, height, static_cast<AVPixelFormat>(inFormat), outWidth,
                            outHeight, static_cast<AVPixelFormat>(outFormat), flags, colorspace,
                            fullRange, threads);
}

Scaler makeShrinkingScaler(int inWidth, int inHeight, int inFormat, int outWidth, int outHeight,
                           int outFormat, int colorspace, int threads) {
    // Each output pixel the average of the source pixels it covers: thin text strokes fade evenly
    // instead of dropping out, as they do when a few source pixels are sampled.
    return configuredScaler(inWidth, inHeight, static_cast<AVPixelFormat>(inFormat), outWidth,
                            outHeight, static_cast<AVPixelFormat>(outFormat), SWS_AREA, colorspace,
                            false, threads);
}

namespace {
void keepPixels(void*, uint8_t*) {}
}  // namespace

Frame frameOver(uint8_t* pixels, int bytesPerLine, int width, int height, int format) {
    Frame frame = allocFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    frame->data[0] = pixels;
    frame->linesize[0] = bytesPerLine;
    // A reference that frees nothing: the frame only borrows the picture's memory.
    frame->buf[0] = av_buffer_create(pixels, static_cast<std::size_t>(bytesPerLine) * height,
                                     keepPixels, nullptr, 0);
    if (!frame->buf[0]) throw MediaError(AVERROR(ENOMEM), "describe a picture");
    return frame;
}

void scaleFrame(SwsContext* scaler, const AVFrame& source, AVFrame& destination) {
    checkMedia(sws_scale_frame(scaler, &destination, &source), "convert a picture");
}

void writeEncodedPackets(AVCodecContext& encoder, AVFormatContext& output, AVStream& stream,
                         AVPacket& packet, const std::string& quoted) {
    for (;;) {
        const int rc = avcodec_receive_packet(&encoder, &packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
        checkMedia(rc, "encode " + quoted);
        av_packet_rescale_ts(&packet, encoder.time_base, stream.time_base);
        packet.stream_index = stream.index;
        // The muxer takes the packet's data and leaves it blank.
        checkMedia(av_interleaved_write_frame(&output, &packet), "write " + quoted);
    }
}

FilterGraph allocFilterGraph() {
    keepLibrariesQuiet();
    return FilterGraph(orOutOfMemory(avfilter_graph_alloc(), "allocate filter graph"));
}

}  // namespace mirvo::platform
