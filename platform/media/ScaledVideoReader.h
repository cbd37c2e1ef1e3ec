#pragma once
// Decodes the first video stream of a movie with the decoder's own threads and hands out each
// picture shrunk straight from its YUV to the pictures an H.264 VideoEncoder takes (yuv420p,
// BT.709 at limited range, each output pixel the average of the area it covers), keeping its
// presentation time exactly. Never seeks. One thread at a time.
#include <QSize>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/media/EncoderPicture.h"

namespace mirvo::platform {

struct ScaledFrame {
    EncoderPicture picture;
    std::int64_t ticks = 0;  // presentation time in 1/timeScale() seconds
    double time = 0;         // the same in seconds
};

class ScaledVideoReader {
  public:
    // Opens the file and the stream's decoder. Throws MediaError naming the file when it cannot be
    // opened, with code kStreamNotFound when it holds no video stream; MediaStartError when the
    // stream's decoder cannot start.
    explicit ScaledVideoReader(const std::filesystem::path& file);
    ~ScaledVideoReader();
    ScaledVideoReader(ScaledVideoReader&&) noexcept;
    ScaledVideoReader& operator=(ScaledVideoReader&&) noexcept;

    // The stream's stored size.
    QSize size() const;
    // The ticks of a second in which frame times are given: the stream's own time scale, so that
    // a movie written with them shows each picture at the very time the source does.
    int timeScale() const;
    // The frame rate the stream states, 0 when it states none.
    double nominalRate() const;
    // Sets the size of the pictures handed out (even sides) and makes the pool their buffers come
    // from. Called once, before next(). Throws MediaError when the pool cannot be made.
    void scaleTo(QSize size);
    // The next frame, or nothing at the end of the stream (a decoding error also ends it). Throws
    // MediaError when a picture cannot be converted.
    std::optional<ScaledFrame> next();

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace mirvo::platform
