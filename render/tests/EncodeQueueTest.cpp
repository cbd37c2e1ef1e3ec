#include "render/EncodeQueue.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/Error.h"
#include "platform/media/MediaError.h"
#include "platform/media/VideoDecoder.h"

namespace mirvo {
namespace {

platform::VideoEncoderSettings smallMovie() {
    platform::VideoEncoderSettings settings;
    settings.width = 64;
    settings.height = 48;
    settings.fps = 30;
    settings.bitRate = 400'000;
    return settings;
}

platform::EncoderPicture picture(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkCyan);
    return platform::EncoderPictures(w, h).convert(image);
}

// The encoder's failure happens on its own thread; the caller must still hear of it, at the latest
// when finishing, instead of a movie with frames missing passing for complete.
TEST(EncodeQueue, EncoderFailureReachesTheCaller) {
    const auto file = std::filesystem::temp_directory_path() / "mirvo-encode-queue.mp4";
    {
        EncodeQueue queue(file, smallMovie());
        queue.append(picture(64, 48), 0);
        queue.append(picture(32, 32), 1);  // the wrong size: the encoder refuses it
        try {
            for (std::int64_t i = 2; i < 50; ++i) queue.append(picture(64, 48), i);
            queue.finish();
            ADD_FAILURE() << "a refused frame went unnoticed";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), 6);
            // What was refused, then the encoder's own words.
            EXPECT_EQ(std::string(e.what()).rfind("could not append frame 1 (append a 32x32", 0),
                      0u)
                << e.what();
        }
    }
    std::filesystem::remove(file);
}

TEST(EncodeQueue, FinishedMovieHoldsEveryFrame) {
    const auto file = std::filesystem::temp_directory_path() / "mirvo-encode-queue-ok.mp4";
    {
        EncodeQueue queue(file, smallMovie());
        for (std::int64_t i = 0; i < 40; ++i) queue.append(picture(64, 48), i);
        queue.finish();
    }
    platform::VideoDecoder movie(file);
    int frames = 0;
    while (movie.next()) ++frames;
    EXPECT_EQ(frames, 40);
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace mirvo
