#pragma once
// Encodes an export's pictures on a thread of its own, so that composing the next frames overlaps
// encoding the previous ones. Pictures are encoded in the order they are appended. An encoder
// error surfaces from the next append() or from finish(). One caller thread.
#include <QImage>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/media/VideoEncoder.h"

namespace mirvo {

class EncodeQueue {
  public:
    // Opens the movie file on the calling thread: opening errors throw here (MediaError).
    EncodeQueue(const std::filesystem::path& file, const platform::VideoEncoderSettings& settings);
    // Stops encoding. An unfinished file stays behind for the caller to delete.
    ~EncodeQueue();
    EncodeQueue(const EncodeQueue&) = delete;
    EncodeQueue& operator=(const EncodeQueue&) = delete;

    // Queues one picture; waits while the encoder is a few pictures behind. The picture is shared,
    // not copied: a caller painting into its copy afterwards detaches it, as Qt images do.
    void append(QImage image, std::int64_t index);
    // Encodes what is queued, then completes the file.
    void finish();

  private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};

}  // namespace mirvo
