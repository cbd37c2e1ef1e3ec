#pragma once
// The exact picture a movie shows at a given time: the last frame of its first video stream whose
// presentation time is at or before that time, on VideoDecoder's time line. Seeks back to a key
// frame and decodes forward; a later request continues from where the last one stopped, so
// requests in rising order cost no more than one pass over the movie. In a movie of stand-alone
// frames (every one a key frame, as in ProRes or an all-intra H.264 file) it decodes only the
// frame asked for: a jump seeks straight to it, and a request a little later reads on to it
// without seeking, skipping the frames in between undecoded. One thread at a time.
#include <QImage>
#include <QSize>
#include <filesystem>
#include <memory>
#include <optional>

namespace mirvo::platform {

struct FrameGrabberOptions {
    // Seconds either side of the asked time within which a picture may answer. The picture shown
    // at the time is given whenever decoding on reaches it; after a jump, a key frame shown up to
    // `tolerance` later answers instead of decoding the predicted frames before it, and a frame
    // held already answers a time up to `tolerance` before it. Before the first frame and past
    // the last one's end, the nearest frame answers within `tolerance`. 0: exact.
    double tolerance = 0;
    // The largest picture: a larger frame is scaled down to fit inside it, its shape kept; a side
    // of 0 bounds nothing. Empty: the stored size.
    QSize maxSize;
};

class FrameGrabber {
  public:
    // The work done so far: what a pattern of requests costs, counted rather than timed.
    struct Work {
        int seeks = 0;
        int decodedFrames = 0;
    };

    // Throws MediaError naming the file when it cannot be opened or holds no video stream;
    // MediaStartError when its decoder cannot start.
    explicit FrameGrabber(const std::filesystem::path& file,
                          const FrameGrabberOptions& options = {});
    ~FrameGrabber();
    FrameGrabber(FrameGrabber&&) noexcept;
    FrameGrabber& operator=(FrameGrabber&&) noexcept;

    // The stream's stored size.
    QSize size() const;
    // The size of the pictures given: the stored size fitted into the options' largest picture.
    QSize pictureSize() const;
    // The picture showing at `seconds` (Format_ARGB32_Premultiplied), or none when no frame shows
    // then (before the first frame, at or after the last one's end; either widened by the
    // tolerance) or that frame cannot be decoded. The picture may be kept; the grabber draws into
    // its memory again only after every copy is gone.
    std::optional<QImage> frameAt(double seconds);
    Work work() const;

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace mirvo::platform
