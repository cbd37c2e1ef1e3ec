#include "OpenedAudio.h"

#include "MediaError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace mirvo::platform {

OpenedAudio::OpenedAudio(const std::filesystem::path& file, const std::string& quoted)
    : OpenedAudio(openInputFormat(file), quoted) {}

OpenedAudio::OpenedAudio(InputFormat opened, const std::string& quoted) : input(std::move(opened)) {
    const AVCodec* codec = nullptr;
    stream = checkMedia(av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0),
                        "find an audio stream in " + quoted);
    const AVStream& audio = *input->streams[stream];
    decoder = allocCodecContext(codec);
    checkMedia(avcodec_parameters_to_context(decoder.get(), audio.codecpar),
               "read the audio parameters of " + quoted);
    // Decoders that drop encoder padding (MP3, Vorbis, AAC) shift timestamps in this base.
    decoder->pkt_timebase = audio.time_base;
    checkMedia(avcodec_open2(decoder.get(), codec, nullptr), "open codec for " + quoted);
}

}  // namespace mirvo::platform
