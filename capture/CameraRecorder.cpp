#include "CameraRecorder.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "core/Error.h"
#include "platform/ScaleBilinear.h"
#include "platform/media/VideoEncoder.h"

namespace mirvo::capture {

namespace {

constexpr int kWebcamTimeScale = 60000;
// A webcam picture is mostly a still face: 4 Mb/s keeps 720p clean at 30 pictures a second.
constexpr std::int64_t kWebcamBitRate = 4'000'000;
// The x264 preset, measured with bench/WebcamBench.cpp (a grainy 1280x720 camera picture at
// 30/s, two cores of a machine busy with other work; content seconds per elapsed second, and
// processor seconds per content second):
//   veryfast   1.2-1.5x  0.9-1.1 s
//   superfast  2.9x      0.55 s
//   ultrafast  5.7-9.4x  0.16-0.19 s  (Constrained Baseline: no CABAC, no 8x8 transform)
// At 4 Mb/s the three are alike on such a picture (34.2-34.6 dB, the grain costs the most). The
// webcam is encoded while the screen's master is, so superfast, at half veryfast's processor time
// with the High profile kept, leaves the margin; veryfast barely keeps up on two busy cores.
constexpr const char* kWebcamPreset = "superfast";

class WebcamMovieSink final : public MasterSink {
  public:
    WebcamMovieSink(const std::filesystem::path& file, const platform::VideoEncoderSettings& s)
        : m_encoder(file, s), m_filled(kWebcamWidth, kWebcamHeight, QImage::Format_RGB32) {}

    void write(const QImage& picture, double time) override {
        // The muxer refuses a time that does not grow.
        std::int64_t pts = std::llround(time * kWebcamTimeScale);
        if (m_lastPts && pts <= *m_lastPts) pts = *m_lastPts + 1;
        if (picture.width() == kWebcamWidth && picture.height() == kWebcamHeight) {
            m_encoder.append(picture, pts);
        } else {
            fill(picture);
            m_encoder.append(m_filled, pts);
        }
        m_lastPts = pts;
    }
    void finish() override { m_encoder.finish(); }

  private:
    // Scales the picture by one factor on both axes so that it covers the movie's frame, centred:
    // what overhangs on the longer side is cut off.
    void fill(const QImage& picture) {
        const int w = picture.width(), h = picture.height();
        const double s = std::max(double(kWebcamWidth) / w, double(kWebcamHeight) / h);
        // Pixel centres sit at whole coordinates: the edges map to edges.
        platform::ScaleMap map;
        map.scaleX = map.scaleY = s;
        map.offsetX = 0.5 * s - 0.5 + (kWebcamWidth - s * w) / 2;
        map.offsetY = 0.5 * s - 0.5 + (kWebcamHeight - s * h) / 2;
        platform::scaleBilinear(picture.constBits(), picture.bytesPerLine(), w, h, m_filled.bits(),
                                m_filled.bytesPerLine(), kWebcamWidth, kWebcamHeight, map);
    }

    platform::VideoEncoder m_encoder;
    QImage m_filled;
    std::optional<std::int64_t> m_lastPts;
};

}  // namespace

std::unique_ptr<MasterSink> makeWebcamMovieSink(const std::filesystem::path& file) {
    platform::VideoEncoderSettings s;
    s.codec = platform::VideoEncoderSettings::Codec::h264;
    s.width = kWebcamWidth;
    s.height = kWebcamHeight;
    s.fps = 30;
    s.bitRate = kWebcamBitRate;
    s.timeScale = kWebcamTimeScale;
    s.h264Preset = kWebcamPreset;
    return std::make_unique<WebcamMovieSink>(file, s);
}

CameraRecorder::CameraRecorder(std::unique_ptr<platform::VideoSource> source)
    : m_source(std::move(source)) {}

CameraRecorder::~CameraRecorder() {
    stop();
}

void CameraRecorder::start(const std::filesystem::path& file,
                           const std::optional<std::string>& deviceID) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    try {
        m_writer = std::make_unique<MasterMovieWriter>(makeWebcamMovieSink(file));
        m_sourceRunning = true;
        m_source->start(deviceID.value_or(""), [this](const platform::VideoFrame& frame) {
            m_writer->append(frame.pixels, frame.width, frame.height, frame.bytesPerLine,
                             frame.hostTime);
        });
    } catch (...) {
        // The session keeps no side file without its offset.
        m_source->stop();
        m_sourceRunning = false;
        m_writer.reset();
        std::filesystem::remove(file, ignored);
        try {
            throw;
        } catch (const platform::NoCameraError&) {
            throw Error(31, "no camera");
        } catch (const platform::CameraFormatError&) {
            throw Error(32);
        }
    }
}

std::optional<double> CameraRecorder::stop() noexcept {
    if (m_sourceRunning) {
        try {
            m_source->stop();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "warning: stopping the camera: %s\n", e.what());
        } catch (...) {
        }
        m_sourceRunning = false;
    }
    if (!m_writer) return std::nullopt;
    std::optional<double> first = m_writer->epoch();
    try {
        m_writer->finish();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "warning: webcam movie: %s\n", e.what());
        first.reset();
    } catch (...) {
        first.reset();
    }
    m_droppedFrames = m_writer->droppedFrameCount();
    m_writer.reset();
    return first;
}

}  // namespace mirvo::capture
