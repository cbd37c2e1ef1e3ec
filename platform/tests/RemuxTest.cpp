#include "platform/media/Remux.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "core/tests/TempDir.h"
#include "platform/media/AacWriter.h"
#include "platform/media/MediaError.h"
#include "platform/tests/MediaTools.h"

namespace {

using namespace mirvo::platform;
using mirvo::testing::TempDir;
namespace tools = mirvo::testing;

void writeNoise(const std::filesystem::path& file, double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * 44100));
    std::uint32_t state = 1;
    for (float& s : samples) {
        state = state * 1664525u + 1013904223u;
        s = static_cast<float>(static_cast<std::int32_t>(state)) / 4294967296.0f;
    }
    const std::span<const float> channels[] = {samples, samples};
    writeAacFile(file, channels, 44100, 256000);
}

double seconds(const nlohmann::json& stream, const char* key) {
    return std::stod(stream.at(key).get<std::string>());
}

class MuxByStreamCopy : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tools::haveMediaTools()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
        tools::makeTestVideo(m_video, 2.0);
    }
    TempDir m_dir;
    std::filesystem::path m_video = m_dir.path() / "video.mp4";
};

TEST_F(MuxByStreamCopy, CopiesBothStreamsAndCutsTheAudioAtTheVideosEnd) {
    for (double audioSeconds : {3.0, 1.0}) {
        SCOPED_TRACE(audioSeconds);
        const auto audio = m_dir.path() / "sound.m4a";
        const auto out = m_dir.path() / "out.mp4";
        writeNoise(audio, audioSeconds);
        std::ofstream(out) << "an older file";

        remux(m_video, audio, out);

        const auto probed = tools::probe(out);
        ASSERT_EQ(probed["streams"].size(), 2u);
        const auto inVideo = tools::streamOf(tools::probe(m_video), "video");
        const auto inAudio = tools::streamOf(tools::probe(audio), "audio");
        const auto outVideo = tools::streamOf(probed, "video");
        const auto outAudio = tools::streamOf(probed, "audio");
        EXPECT_EQ(tools::codecParameters(outVideo), tools::codecParameters(inVideo));
        EXPECT_EQ(tools::codecParameters(outAudio), tools::codecParameters(inAudio));

        EXPECT_EQ(tools::packetHashes(out, 'v'), tools::packetHashes(m_video, 'v'));
        const auto inPackets = tools::packetHashes(audio, 'a');
        const auto outPackets = tools::packetHashes(out, 'a');
        ASSERT_LE(outPackets.size(), inPackets.size());
        EXPECT_TRUE(std::equal(outPackets.begin(), outPackets.end(), inPackets.begin()));

        const double video = seconds(outVideo, "duration");
        EXPECT_NEAR(video, 2.0, 1e-6);
        const double heard = seconds(outAudio, "duration");
        EXPECT_NEAR(heard, std::min(audioSeconds, video), 1024.0 / 44100);
        EXPECT_LE(heard, video + 1e-6);
        EXPECT_NEAR(seconds(probed["format"], "duration"), video, 1e-3);
    }
}

TEST_F(MuxByStreamCopy, InputsWithoutTheirStreamFailBeforeTheDestinationIsTouched) {
    const auto audio = m_dir.path() / "sound.m4a";
    writeNoise(audio, 1.0);
    const auto out = m_dir.path() / "out.mp4";
    struct Case {
        std::filesystem::path video, audio;
        bool streamMissing;
        std::filesystem::path named;
    };
    const auto missing = m_dir.path() / "missing.m4a";
    const Case cases[] = {{audio, audio, true, audio},
                          {m_video, m_video, true, m_video},
                          {m_video, missing, false, missing}};
    for (const Case& c : cases) {
        std::ofstream(out) << "an older file";
        try {
            remux(c.video, c.audio, out);
            ADD_FAILURE() << "joined " << c.video << " and " << c.audio;
        } catch (const MediaError& e) {
            EXPECT_EQ(e.streamNotFound(), c.streamMissing) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.named.string()), std::string::npos) << e.what();
            if (!c.streamMissing) {
                EXPECT_EQ(e.code(), -ENOENT);
            }
        }
        EXPECT_EQ(std::filesystem::file_size(out), std::string("an older file").size());
    }
}

}  // namespace
