#include "MediaHandles.h"

#include "MediaError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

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

namespace {

template <class T>
T* orOutOfMemory(T* p, std::string_view what) {
    if (!p) throw MediaError(AVERROR(ENOMEM), what);
    return p;
}

}  // namespace

InputFormat openInputFormat(const std::filesystem::path& file) {
    const std::string quoted = quotedPath(file);
    AVFormatContext* raw = nullptr;
    // The "file:" protocol keeps a name with a colon from being read as a protocol of its own.
    const std::string url = "file:" + file.string();
    // On failure avformat_open_input frees the context itself.
    checkMedia(avformat_open_input(&raw, url.c_str(), nullptr, nullptr), "open " + quoted);
    InputFormat input(raw);
    checkMedia(avformat_find_stream_info(input.get(), nullptr), "read the streams of " + quoted);
    return input;
}

OutputFormat openOutputFormat(const std::filesystem::path& file, const char* formatName) {
    const std::string quoted = quotedPath(file);
    AVFormatContext* raw = nullptr;
    const std::string url = "file:" + file.string();
    checkMedia(avformat_alloc_output_context2(&raw, nullptr, formatName, url.c_str()),
               "choose a container for " + quoted);
    OutputFormat output(raw);
    if (!(output->oformat->flags & AVFMT_NOFILE))
        checkMedia(avio_open(&output->pb, url.c_str(), AVIO_FLAG_WRITE), "create " + quoted);
    return output;
}

CodecContext allocCodecContext(const AVCodec* codec) {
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

}  // namespace mirvo::platform
