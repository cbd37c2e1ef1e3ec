#pragma once
// The one owner of each FFmpeg object: a move-only std::unique_ptr whose deleter is the object's
// own free function. The factories never return null; they throw MediaError. Any thread, one
// object per thread at a time.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

struct AVChannelLayout;
struct AVCodec;
struct AVCodecContext;
struct AVDictionary;
struct AVFormatContext;
struct AVFilterGraph;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;
struct SwsContext;

namespace mirvo::platform {

struct InputFormatClose {
    void operator()(AVFormatContext* p) const noexcept;
};
// Closes the file an output context writes to (an unfinished file stays on disk), then frees it.
struct OutputFormatClose {
    void operator()(AVFormatContext* p) const noexcept;
};
struct CodecContextFree {
    void operator()(AVCodecContext* p) const noexcept;
};
struct FrameFree {
    void operator()(AVFrame* p) const noexcept;
};
struct PacketFree {
    void operator()(AVPacket* p) const noexcept;
};
struct ResamplerFree {
    void operator()(SwrContext* p) const noexcept;
};
struct FilterGraphFree {
    void operator()(AVFilterGraph* p) const noexcept;
};
struct ScalerFree {
    void operator()(SwsContext* p) const noexcept;
};

// Options handed to an FFmpeg call that takes an AVDictionary**: pass &p, which the call may
// replace; whatever is left is freed with the holder.
struct Dictionary {
    AVDictionary* p = nullptr;
    Dictionary() = default;
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;
    ~Dictionary();
};

using InputFormat = std::unique_ptr<AVFormatContext, InputFormatClose>;
using OutputFormat = std::unique_ptr<AVFormatContext, OutputFormatClose>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Resampler = std::unique_ptr<SwrContext, ResamplerFree>;
using Scaler = std::unique_ptr<SwsContext, ScalerFree>;
// Owns the filters inside it too.
using FilterGraph = std::unique_ptr<AVFilterGraph, FilterGraphFree>;

// A media file opened for reading with its streams probed. Errors name the file. Given `formats`
// (FFmpeg demuxer names, comma-separated), a file of any other container is refused and nothing
// but the file itself is read: a file from outside must not make FFmpeg follow a playlist or open
// an address on its behalf.
InputFormat openInputFormat(const std::filesystem::path& file, const char* formats = nullptr);
// A muxer of the named container (an FFmpeg short name such as "mp4" or "ipod") writing to a new
// file, replacing one there. An "mp4" file gets its index (moov) ahead of its media data when the
// trailer is written. Errors name the file.
OutputFormat openOutputFormat(const std::filesystem::path& file, const char* formatName);
CodecContext allocCodecContext(const AVCodec* codec);
Frame allocFrame();
Packet allocPacket();
// An initialised converter between two sample layouts; formats are AVSampleFormat values.
// `matrix`, when given, replaces FFmpeg's own channel mixing: one row of input-channel weights per
// output channel.
Resampler makeResampler(const AVChannelLayout& outLayout, int outFormat, int outRate,
                        const AVChannelLayout& inLayout, int inFormat, int inRate,
                        std::span<const double> matrix = {});
// An initialised converter between two pictures of the same size; formats are AVPixelFormat
// values. A YUV side uses the matrix `colorspace` (an AVColorSpace) at limited range, or at full
// range when `fullRange`. `threads` slice threads convert each picture, 0 for one a core. Given an
// output size (both sides above 0) it scales to that size as well, averaging areas.
Scaler makeScaler(int width, int height, int inFormat, int outFormat, int colorspace,
                  bool fullRange, int threads = 0, int outWidth = 0, int outHeight = 0);
// An initialised converter from YUV pictures of one size and format to YUV pictures of a smaller
// size and another format (depth, chroma subsampling), each output pixel the average of the area
// it covers. Both sides use the matrix `colorspace` at limited range, so colours pass unchanged.
// `threads` as for makeScaler.
Scaler makeShrinkingScaler(int inWidth, int inHeight, int inFormat, int outWidth, int outHeight,
                           int outFormat, int colorspace, int threads = 0);
// A frame borrowing one plane of packed pixels (no copy); the pixels must outlive it.
Frame frameOver(std::uint8_t* pixels, int bytesPerLine, int width, int height, int format);
// Converts a whole picture with the scaler's slice threads; both frames carry buffers.
void scaleFrame(SwsContext* scaler, const AVFrame& source, AVFrame& destination);
// Hands every packet the encoder has ready to the muxer as `stream`'s, in its time base, and
// returns once the encoder wants more input or has ended. `packet` is scratch space; errors name
// the file as `quoted`.
void writeEncodedPackets(AVCodecContext& encoder, AVFormatContext& output, AVStream& stream,
                         AVPacket& packet, const std::string& quoted);
FilterGraph allocFilterGraph();

}  // namespace mirvo::platform
