#include "render/SoundEnvelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "core/tests/TempDir.h"
#include "platform/FloatWavWriter.h"

namespace mirvo {
namespace {

// Each block's peak is the largest |sample| in it wherever it lies: at a block's first or last
// sample, in a block that one read of the file ends and the next begins (reads are 65536 samples),
// in the short last block; a NaN in the file counts as silence.
TEST(SoundEnvelope, EachBlockHoldsItsLargestSampleWhereverItLies) {
    constexpr int kRate = 48000;
    constexpr std::size_t kBlock = 240;  // 5 ms at 48 kHz
    std::vector<float> samples(70'007);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.01f * static_cast<float>(std::sin(0.37 * static_cast<double>(i)));
    const struct {
        std::size_t at;
        float value;
    } marks[] = {
        {0, -0.3f},              // a block's first sample
        {kBlock * 2 - 1, 0.4f},  // a block's last
        {kBlock * 4 + 5, std::numeric_limits<float>::quiet_NaN()},
        {kBlock * 4 + 6, -0.02f},  // beside the NaN, in the step's tail
        {65'530, -0.9f},           // the block across the first read's end, on each side of it
        {65'600, 0.5f},
        {65'536, 0.6f},
        {70'006, 0.7f},  // the file's last sample, in a short block
    };
    for (const auto& mark : marks) samples[mark.at] = mark.value;

    const testing::TempDir dir;
    const auto file = dir.path() / "sound.wav";
    {
        platform::FloatWavWriter writer(file, kRate, 1);
        writer.write(samples.data(), samples.size());
        writer.close();
    }
    const auto envelope = soundEnvelope(file);
    ASSERT_TRUE(envelope);
    EXPECT_DOUBLE_EQ(envelope->blockSeconds, 0.005);
    ASSERT_EQ(envelope->peaks.size(), (samples.size() + kBlock - 1) / kBlock);
    for (std::size_t block = 0; block < envelope->peaks.size(); ++block) {
        float expected = 0;
        for (std::size_t i = block * kBlock; i < std::min(samples.size(), (block + 1) * kBlock);
             ++i)
            if (!std::isnan(samples[i])) expected = std::max(expected, std::abs(samples[i]));
        EXPECT_EQ(envelope->peaks[block], expected) << "block " << block;
    }
    EXPECT_EQ(envelope->peaks[0], 0.3f);
    EXPECT_EQ(envelope->peaks[65'530 / kBlock], 0.9f);
    EXPECT_EQ(envelope->peaks.back(), 0.7f);
}

}  // namespace
}  // namespace mirvo
