#include "platform/media/Resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/media/MediaError.h"

namespace {

using mirvo::platform::DecodedAudio;
using mirvo::platform::MediaError;
using mirvo::platform::resample;

// Channel c carries a sine of its own frequency, so that a swapped or mixed channel shows.
double tone(int channel, double t) {
    return 0.5 * std::sin(2 * std::numbers::pi * (300.0 + 200.0 * channel) * t + channel);
}

DecodedAudio tones(int channels, int rate, int frames) {
    DecodedAudio a;
    a.channels = channels;
    a.sampleRate = rate;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            a.samples.push_back(static_cast<float>(tone(c, double(f) / rate)));
    return a;
}

TEST(Resample, ConvertsRateAndChannelsKeepingEachChannelsSound) {
    struct Case {
        int inChannels, inRate, outChannels, outRate;
    };
    const Case cases[] = {
        {1, 48000, 2, 44100}, {2, 22050, 2, 44100}, {2, 44100, 2, 48000}, {1, 8000, 2, 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inChannels << "@" << c.inRate << " -> "
                                        << c.outChannels << "@" << c.outRate);
        const int inFrames = c.inRate / 2;
        const DecodedAudio out =
            resample(tones(c.inChannels, c.inRate, inFrames), c.outRate, c.outChannels);
        EXPECT_EQ(out.channels, c.outChannels);
        EXPECT_EQ(out.sampleRate, c.outRate);
        const double expectedFrames = double(inFrames) * c.outRate / c.inRate;
        EXPECT_NEAR(double(out.frameCount()), expectedFrames, 2.0);
        // Away from the ends, where the filter sees only half its window.
        double worst = 0;
        for (std::size_t f = 100; f + 100 < out.frameCount(); ++f)
            for (int ch = 0; ch < c.outChannels; ++ch) {
                const int source = c.inChannels == 1 ? 0 : ch;
                const double want = tone(source, double(f) / c.outRate);
                worst = std::max(worst, std::abs(out.samples[f * c.outChannels + ch] - want));
            }
        EXPECT_LT(worst, 2e-3);
    }
}

TEST(Resample, MonoGoesUnchangedIntoEveryChannel) {
    const DecodedAudio mono = tones(1, 44100, 5000);
    for (int channels : {2, 3}) {
        const DecodedAudio out = resample(mono, 44100, channels);
        ASSERT_EQ(out.frameCount(), mono.frameCount());
        for (std::size_t f = 0; f < out.frameCount(); ++f)
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ(out.samples[f * channels + c], mono.samples[f]) << f << " " << c;
    }
}

TEST(Resample, EmptyAudioGivesEmptyAudio) {
    const DecodedAudio out = resample(tones(2, 48000, 0), 44100, 2);
    EXPECT_EQ(out.frameCount(), 0u);
    EXPECT_EQ(out.sampleRate, 44100);
}

TEST(Resample, RefusesRatesAndChannelCountsOutOfRange) {
    struct Case {
        int inChannels;
        double inRate;
        int outRate, outChannels;
    };
    const Case cases[] = {{2, 44100, 0, 2},    {2, 44100, 44100, 0},   {0, 44100, 44100, 2},
                          {2, 0, 44100, 2},    {2, 44100.5, 44100, 2}, {2, NAN, 44100, 2},
                          {9, 44100, 44100, 2}};  // nine channels have no standard layout
    for (const Case& c : cases) {
        DecodedAudio in = tones(2, 44100, 10);
        in.channels = c.inChannels;
        in.sampleRate = c.inRate;
        EXPECT_THROW(resample(in, c.outRate, c.outChannels), MediaError)
            << c.inChannels << " " << c.inRate << " " << c.outRate << " " << c.outChannels;
    }
}

}  // namespace
