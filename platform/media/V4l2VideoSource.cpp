#include "V4l2VideoSource.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/HostClock.h"
#include "platform/media/CameraDecoder.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaHandles.h"
#include "platform/media/V4l2Devices.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
}

namespace mirvo::platform {

namespace {

bool isOpenFailure(int rc) {
    return rc == AVERROR(EBUSY) || rc == AVERROR(EACCES) || rc == AVERROR(EPERM) ||
           rc == AVERROR(ENOENT) || rc == AVERROR(ENODEV) || rc == AVERROR(EIO);
}

class V4l2VideoSource final : public VideoSource {
  public:
    ~V4l2VideoSource() override { V4l2VideoSource::stop(); }

    void start(const std::string& deviceID, FrameHandler onFrame) override {
        std::string path = deviceID;
        if (path.empty() || !videoCaptureCard(path)) {
            const std::optional<std::string> fallback = defaultCameraDevice();
            if (!fallback) throw NoCameraError("no camera");
            path = *fallback;
        }
        // Running from here on, so that a stop during the open (which waits for the device) ends
        // it; a source stopped before starts again.
        m_running = true;
        try {
            open(path);
        } catch (...) {
            m_running = false;
            throw;
        }
        m_onFrame = std::move(onFrame);
        m_thread = std::thread([this] { run(); });
    }

    void stop() override {
        std::lock_guard lock(m_stopMutex);
        m_running = false;  // also ends a read or an open that waits for the camera
        if (m_thread.joinable()) m_thread.join();
        m_decoder.reset();
        m_input.reset();
    }

  private:
    void open(const std::string& path) {
        avdevice_register_all();
        const AVInputFormat* format = av_find_input_format("video4linux2");
        if (!format) throw std::runtime_error("FFmpeg was built without its video4linux2 input");
        // What the camera is asked for, the first it accepts winning; a camera that cannot give
        // 1280×720 is adjusted by its driver to a size it can, which is kept.
        const std::vector<std::vector<std::pair<const char*, const char*>>> asks = {
            {{"video_size", "1280x720"}, {"input_format", "mjpeg"}},
            {{"video_size", "1280x720"}},
            {},
        };
        int rc = 0;
        for (const auto& ask : asks) {
            Dictionary options;
            for (const auto& [key, value] : ask) av_dict_set(&options.p, key, value, 0);
            AVFormatContext* raw = avformat_alloc_context();
            if (!raw) throw MediaError(AVERROR(ENOMEM), "open camera " + quotedPath(path));
            raw->interrupt_callback = {&V4l2VideoSource::interrupted, this};
            // A camera that stalls must not hold up stop(): reads answer EAGAIN instead of
            // waiting for the next picture.
            raw->flags |= AVFMT_FLAG_NONBLOCK;
            rc = avformat_open_input(&raw, path.c_str(), format, &options.p);  // frees on failure
            if (rc >= 0) {
                m_input.reset(raw);
                break;
            }
            if (isOpenFailure(rc)) throw MediaError(rc, "open camera " + quotedPath(path));
        }
        if (!m_input) {
            throw CameraFormatError("camera " + quotedPath(path) +
                                    " gives pictures in no format that can be read");
        }
        if (m_input->nb_streams < 1) throw CameraFormatError("camera " + quotedPath(path));
        m_decoder = std::make_unique<CameraDecoder>(*m_input->streams[0]->codecpar);
        m_path = path;
    }

    static int interrupted(void* self) {
        return static_cast<V4l2VideoSource*>(self)->m_running.load() ? 0 : 1;
    }

    void run() {
        Packet packet = allocPacket();
        while (m_running.load()) {
            const int rc = av_read_frame(m_input.get(), packet.get());
            if (rc == AVERROR(EAGAIN)) {
                // Short enough that a picture's arrival time is at most this late.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            if (rc < 0) {
                if (m_running.load()) {
                    char text[AV_ERROR_MAX_STRING_SIZE] = {};
                    av_strerror(rc, text, sizeof text);
                    std::fprintf(stderr, "warning: camera %s stopped: %s\n",
                                 quotedPath(m_path).c_str(), text);
                }
                return;
            }
            const double arrival = hostTimeSeconds();
            m_decoder->decode(*packet, arrival, m_onFrame);
            av_packet_unref(packet.get());
        }
    }

    FrameHandler m_onFrame;
    std::string m_path;
    InputFormat m_input;
    std::unique_ptr<CameraDecoder> m_decoder;
    std::atomic<bool> m_running{false};
    std::mutex m_stopMutex;
    std::thread m_thread;
};

}  // namespace

std::optional<std::string> defaultCameraDevice() {
    std::vector<CaptureDevice> cameras = v4l2Cameras();
    if (cameras.empty()) return std::nullopt;
    return std::move(cameras.front().uniqueID);
}

std::unique_ptr<VideoSource> makeV4l2VideoSource() {
    return std::make_unique<V4l2VideoSource>();
}

}  // namespace mirvo::platform
