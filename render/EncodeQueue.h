#pragma once
// Encodes an export's pictures on a thread of its own, so that composing the next frames overlaps
// encoding the previous ones. Pictures are encoded in the order they are appended. An encoder
// error surfaces from one of the next few append()s or from finish(). One caller thread.
// Errors are mirvo::Error with the encoder's text in brackets: 3 encoding cannot start in the
// file, 6 a frame was refused, 7 the movie cannot be finished; the file's own errors (it cannot be
// created) are the platform's.
#include <cstdint>
#include <filesystem>

#include "platform/media/VideoEncoder.h"
#include "render/OrderedWorkers.h"

namespace mirvo {

class EncodeQueue {
  public:
    // Opens the movie file on the calling thread: opening errors throw here.
    EncodeQueue(const std::filesystem::path& file, const platform::VideoEncoderSettings& settings);

    // Queues one picture converted ahead; waits while the encoder is a few pictures behind. The
    // picture is shared, never changed, so it may be appended again for a later frame.
    void append(platform::EncoderPicture picture, std::int64_t index);
    // Encodes what is queued, then completes the file. Without it, the destructor drops what is
    // queued and leaves an unfinished file behind for the caller to delete.
    void finish();

  private:
    OrderedWorkers<platform::VideoEncoder, void> m_encoder;
};

}  // namespace mirvo
