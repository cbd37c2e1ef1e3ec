#pragma once
// Turns decoded video frames into renderer pictures (QImage, Format_ARGB32_Premultiplied): the
// recording master's 10-bit 4:2:2 through the fast converter, anything else through swscale.
// Pictures are drawn into again once every holder has let go of them (see ReusedImages). One
// thread at a time.
#include <QImage>
#include <QSize>
#include <cstddef>
#include <memory>

struct AVFrame;

namespace mirvo::platform {

class FramePictures {
  public:
    // Keeps up to `kept` pictures for reuse: as many as its callers hold at once.
    explicit FramePictures(std::size_t kept);
    ~FramePictures();
    FramePictures(FramePictures&&) noexcept;
    FramePictures& operator=(FramePictures&&) noexcept;

    // The frame's picture, at `size` when that is given and differs from the frame's (scaled in
    // the same pass as the conversion, no picture of the full size in between). Throws MediaError
    // when it cannot be allocated or converted.
    QImage picture(const AVFrame& frame, QSize size = {});

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace mirvo::platform
