#include "V4l2VideoSource.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/HostClock.h"
#include "platform/media/CameraDecoder.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaHandles.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
}

namespace mirvo::platform {

namespace {

bool isCaptureDevice(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    v4l2_capability cap{};
    const bool queried = ::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    ::close(fd);
    // A camera node and its metadata node share a device; only the node's own caps tell them
    // apart.
    const std::uint32_t caps =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    return queried && (caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE));
}

// /dev/video10 after /dev/video9.
bool byNumber(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

std::vector<std::string> entries(const std::filesystem::path& folder, const std::string& prefix) {
    std::vector<std::string> out;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        if (it->path().filename().string().starts_with(prefix)) out.push_back(it->path().string());
    std::sort(out.begin(), out.end(), byNumber);
    return out;
}

bool isOpenFailure(int rc) {
    return rc == AVERROR(EBUSY) || rc == AVERROR(EACCES) || rc == AVERROR(EPERM) ||
           rc == AVERROR(ENOENT) || rc == AVERROR(ENODEV) || rc == AVERROR(EIO);
}

class V4l2VideoSource final : public VideoSource {
  public:
    ~V4l2VideoSource() override { V4l2VideoSource::stop(); }

    void start(const std::string& deviceID, FrameHandler onFrame) override {
        std::string path = deviceID;
        if (path.empty() || !isCaptureDevice(path)) {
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
    std::vector<std::string> candidates = entries("/dev/v4l/by-id", "");
    for (std::string& node : entries("/dev", "video")) candidates.push_back(std::move(node));
    for (const std::string& path : candidates)
        if (isCaptureDevice(path)) return path;
    return std::nullopt;
}

std::unique_ptr<VideoSource> makeV4l2VideoSource() {
    return std::make_unique<V4l2VideoSource>();
}

}  // namespace mirvo::platform
