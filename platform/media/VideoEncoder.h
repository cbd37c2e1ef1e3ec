#pragma once
// Encodes renderer pictures into a movie file. Frames are appended in order with their index;
// finish() completes the file. A destroyed encoder that was not finished leaves an unfinished
// file behind (the caller deletes it). One thread at a time.
#include <QImage>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/media/EncoderPicture.h"

namespace mirvo::platform {

// The x264 preset of an H.264 movie unless its settings say otherwise, chosen by measurement (see
// VideoEncoder.cpp).
inline constexpr const char* kH264Preset = "veryfast";
// The fixed quantiser of every ProRes picture, chosen by measurement (see VideoEncoder.cpp).
inline constexpr int kProResQuantiser = 8;

// The most bytes of pictures a fragment of a fragmented movie holds (see VideoEncoder.cpp).
inline constexpr int kMaxFragmentBytes = 8'000'000;

struct VideoEncoderSettings {
    enum class Codec {
        h264,      // libx264 High profile at an average bit rate, yuv420p, BT.709, in an MPEG-4
                   // file (QuickTime for a ".mov" file)
        proresLT,  // QuickTime file, ProRes 422 LT (10-bit 4:2:2), the recording master format
    };
    Codec codec = Codec::h264;
    int width = 0;
    int height = 0;
    double fps = 60;           // frame i is shown at i / fps
    std::int64_t bitRate = 0;  // average bits per second (h264)
    // H.264 only: above 0, x264's constant rate factor, a quality held whatever the rate comes
    // to, instead of bitRate.
    int h264Quality = 0;
    const char* h264Preset = kH264Preset;  // x264's speed against quality
    // Above 0: append's index is the picture's time in 1/timeScale seconds (a variable frame
    // rate, `fps` being only the nominal one); each picture shows until the next one's time.
    int timeScale = 0;
    // H.264 only: every picture a key frame that decodes on its own and none held back for
    // reordering, so that a reader can show any one of them straight after a seek.
    bool intraOnly = false;
    // H.264 only: no picture is held inside the encoder once append() returns (x264 splits each
    // picture among its threads instead of giving each thread a picture of its own), so that a
    // file whose writer dies keeps pictures as recent as with ProRes.
    bool zeroLatency = false;
    // QuickTime only: the index is written ahead of the pictures and they follow in fragments of
    // about a second, or of kMaxFragmentBytes where a second's pictures come to more, so a file
    // whose writer dies keeps every fragment completed before.
    bool fragmented = false;
};

class VideoEncoder {
  public:
    // Creates the file (replacing one there). Throws MediaError naming the file; MediaStartError
    // when the file was made but encoding cannot start in it (no encoder, settings refused).
    VideoEncoder(const std::filesystem::path& file, const VideoEncoderSettings& settings);
    ~VideoEncoder();
    VideoEncoder(VideoEncoder&&) noexcept;
    VideoEncoder& operator=(VideoEncoder&&) noexcept;

    // Appends one picture of the configured size as frame `index`. Throws MediaError.
    void append(const QImage& image, std::int64_t index);
    // Appends a picture of the configured size given as packed 32-bit pixels, each one native
    // 0xAARRGGBB word (B, G, R, A bytes on this machine), rows `bytesPerLine` apart. Throws
    // MediaError.
    void append(const std::uint8_t* pixels, int bytesPerLine, std::int64_t index);
    // Appends a picture converted ahead for this encoder's pixels (see pictures()), of the
    // configured size. Throws MediaError.
    void append(const EncoderPicture& picture, std::int64_t index);
    // What converts pictures for append(EncoderPicture), on any thread; it outlives the encoder.
    EncoderPictures pictures() const;
    // Flushes the encoder and writes the file's index. Throws MediaError.
    void finish();

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace mirvo::platform
