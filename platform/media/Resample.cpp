#include "Resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "MediaError.h"
#include "MediaHandles.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace mirvo::platform {

namespace {

// swr_convert counts frames in int; whole files can hold more.
constexpr std::size_t kChunkFrames = 1 << 16;

// A default layout is native or unspecified in order and owns no memory: nothing to uninit.
AVChannelLayout defaultLayout(int channels) {
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    return layout;
}

}  // namespace

DecodedAudio resample(const DecodedAudio& audio, int sampleRate, int channels) {
    const double inRate = audio.sampleRate;
    if (sampleRate < 1 || channels < 1 || audio.channels < 1 || !(inRate >= 1) ||
        inRate != std::floor(inRate) || inRate > INT32_MAX)
        throw MediaError(AVERROR(EINVAL), "resample: rate or channel count out of range");
    const int inRateInt = static_cast<int>(inRate);

    const AVChannelLayout inLayout = defaultLayout(audio.channels);
    const AVChannelLayout outLayout = defaultLayout(channels);
    // FFmpeg's own mono-to-stereo mix lowers the level by 3 dB; one voice should stay as loud on
    // every channel.
    std::vector<double> matrix;
    if (audio.channels == 1) matrix.assign(static_cast<std::size_t>(channels), 1.0);
    Resampler resampler = makeResampler(outLayout, AV_SAMPLE_FMT_FLT, sampleRate, inLayout,
                                        AV_SAMPLE_FMT_FLT, inRateInt, matrix);

    DecodedAudio out;
    out.channels = channels;
    out.sampleRate = sampleRate;
    const std::size_t inFrames = audio.frameCount();
    const auto outChannels = static_cast<std::size_t>(channels);
    const std::int64_t expected =
        av_rescale_rnd(static_cast<std::int64_t>(inFrames), sampleRate, inRateInt, AV_ROUND_UP);
    out.samples.reserve((static_cast<std::size_t>(expected) + 1024) * outChannels);

    std::size_t done = 0;
    // Returns the number of frames made.
    auto convert = [&](const float* in, int count) -> int {
        const int room = checkMedia(swr_get_out_samples(resampler.get(), count), "resample");
        if (room == 0) return 0;
        out.samples.resize((done + static_cast<std::size_t>(room)) * outChannels);
        auto* dst = reinterpret_cast<std::uint8_t*>(out.samples.data() + done * outChannels);
        const auto* src = reinterpret_cast<const std::uint8_t*>(in);
        const int made = checkMedia(
            swr_convert(resampler.get(), &dst, room, in ? &src : nullptr, count), "resample");
        done += static_cast<std::size_t>(made);
        out.samples.resize(done * outChannels);
        return made;
    };
    const auto inChannels = static_cast<std::size_t>(audio.channels);
    for (std::size_t first = 0; first < inFrames; first += kChunkFrames) {
        const std::size_t count = std::min(kChunkFrames, inFrames - first);
        convert(audio.samples.data() + first * inChannels, static_cast<int>(count));
    }
    while (convert(nullptr, 0) > 0) {  // what the filter still holds
    }
    return out;
}

}  // namespace mirvo::platform
