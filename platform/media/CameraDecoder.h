#pragma once
// Turns a camera's packets (MJPEG, or raw pictures such as YUYV) into packed BGRA pictures, as
// VideoFrame describes them. One thread at a time.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/VideoSource.h"

struct AVCodecParameters;
struct AVPacket;

namespace mirvo::platform {

class CameraDecoder {
  public:
    // Throws CameraFormatError when no decoder takes the stream, MediaStartError when one refuses
    // it.
    explicit CameraDecoder(const AVCodecParameters& stream);
    ~CameraDecoder();
    CameraDecoder(const CameraDecoder&) = delete;
    CameraDecoder& operator=(const CameraDecoder&) = delete;

    // Decodes one packet and hands each picture it gives to `onPicture`, stamped `hostTime`. A
    // damaged packet gives nothing, and the next ones are decoded as usual.
    void decode(const AVPacket& packet, double hostTime,
                const std::function<void(const VideoFrame&)>& onPicture);

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace mirvo::platform
