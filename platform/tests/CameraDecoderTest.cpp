#include "platform/media/CameraDecoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/media/MediaHandles.h"
#include "platform/tests/MediaTools.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace mirvo::platform {
namespace {

namespace fs = std::filesystem;

// A camera's stream as a file: what the V4L2 input hands over, packet for packet.
TEST(CameraDecoder, TurnsMjpegAndRawCameraPicturesIntoBgra) {
    if (!mirvo::testing::haveMediaTools()) GTEST_SKIP() << "ffmpeg is not installed";
    struct Case {
        const char* name;
        const char* encode;  // ffmpeg's output options
        const char* file;
    };
    const Case cases[] = {
        {"MJPEG, full range 4:2:2", "-c:v mjpeg -pix_fmt yuvj422p -q:v 2", "camera.avi"},
        {"raw YUYV, limited range", "-c:v rawvideo -pix_fmt yuyv422", "camera.nut"},
    };
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("mirvo_camera_decoder_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / c.file;
        // An orange picture: B, G, R = 0x20, 0x80, 0xF0.
        ASSERT_TRUE(mirvo::testing::runCommand(
            "ffmpeg -v error -y -f lavfi -i color=c=0xF08020:s=64x48:r=30 -frames:v 3 " +
            std::string(c.encode) + " " + mirvo::testing::shellQuoted(file.string())));
        InputFormat input = openInputFormat(file);
        CameraDecoder decoder(*input->streams[0]->codecpar);
        Packet packet = allocPacket();
        int pictures = 0;
        while (av_read_frame(input.get(), packet.get()) >= 0) {
            decoder.decode(*packet, 10.0 + pictures, [&](const VideoFrame& f) {
                EXPECT_EQ(f.width, 64);
                EXPECT_EQ(f.height, 48);
                EXPECT_EQ(f.bytesPerLine, 64 * 4);
                EXPECT_EQ(f.hostTime, 10.0 + pictures);
                const std::uint8_t* p = f.pixels + (24 * 64 + 32) * 4;
                EXPECT_NEAR(p[0], 0x20, 6);
                EXPECT_NEAR(p[1], 0x80, 6);
                EXPECT_NEAR(p[2], 0xF0, 6);
                EXPECT_EQ(p[3], 255);
                ++pictures;
            });
            av_packet_unref(packet.get());
        }
        EXPECT_EQ(pictures, 3);
    }
    // A damaged packet gives no picture, and the camera goes on.
    {
        InputFormat input = openInputFormat(dir / "camera.avi");
        CameraDecoder decoder(*input->streams[0]->codecpar);
        Packet packet = allocPacket();
        ASSERT_GE(av_read_frame(input.get(), packet.get()), 0);
        Packet damaged = allocPacket();
        ASSERT_GE(av_new_packet(damaged.get(), 64), 0);
        std::fill(damaged->data, damaged->data + 64, 0x5A);
        int pictures = 0;
        decoder.decode(*damaged, 0, [&](const VideoFrame&) { ++pictures; });
        decoder.decode(*packet, 0, [&](const VideoFrame&) { ++pictures; });
        EXPECT_EQ(pictures, 1);
    }
    fs::remove_all(dir);
}

TEST(CameraDecoder, AStreamNoDecoderTakesIsAFormatError) {
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = AV_CODEC_ID_NONE;
    EXPECT_THROW(CameraDecoder{*parameters}, CameraFormatError);
    avcodec_parameters_free(&parameters);
}

}  // namespace
}  // namespace mirvo::platform
