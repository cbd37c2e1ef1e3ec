#pragma once
// A camera for tests: generates pictures of a chosen size at a chosen rate on a thread of its own,
// stamped on the host clock as a steady camera would: the start's time plus i / fps. A test whose
// consumer is slow (a sanitized build) can deliver them more slowly than their stamps say. Each
// picture is black with a white disc centred on the picture (its radius a quarter of the height)
// and a grey bar that moves one column a picture along the top row band, so that consecutive
// pictures differ. It can fail at start, and can stop delivering after a number of pictures as an
// unplugged camera would. What it did is kept in a Log that outlives the source.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "HostClock.h"
#include "VideoSource.h"

namespace mirvo::platform {

class FakeVideoSource final : public VideoSource {
  public:
    enum class StartFailure { none, noCamera, format };

    struct Settings {
        int width = 1280, height = 720;
        double fps = 30;
        // Real seconds between two deliveries, as a multiple of 1 / fps; the stamps keep fps.
        double pace = 1;
        // Pictures delivered before the camera falls silent; negative: no end.
        int frameLimit = -1;
        StartFailure failure = StartFailure::none;
    };

    struct Log {
        std::mutex mutex;
        std::optional<std::string> deviceID;  // of the last start
        std::optional<double> firstHostTime;  // of the first picture delivered
        int delivered = 0;
        bool running = false;
    };

    explicit FakeVideoSource(Settings settings) : m_settings(settings) {}
    ~FakeVideoSource() override { FakeVideoSource::stop(); }

    void start(const std::string& deviceID, FrameHandler onFrame) override {
        {
            std::lock_guard lock(m_log->mutex);
            m_log->deviceID = deviceID;
        }
        if (m_settings.failure == StartFailure::noCamera) throw NoCameraError("no camera");
        if (m_settings.failure == StartFailure::format)
            throw CameraFormatError("the camera's picture format is not supported");
        m_onFrame = std::move(onFrame);
        m_running = true;
        setRunning(true);
        m_thread = std::thread([this] { run(); });
    }

    void stop() override {
        std::lock_guard lock(m_stopMutex);
        m_running = false;
        if (m_thread.joinable()) m_thread.join();
        setRunning(false);
    }

    std::shared_ptr<Log> log() const { return m_log; }

    // The picture number `index` of a `width`×`height` camera, in the layout of VideoFrame.
    static std::vector<std::uint8_t> picture(int width, int height, int index) {
        std::vector<std::uint8_t> pixels = still(width, height);
        drawBar(pixels, width, height, index);
        return pixels;
    }

  private:
    // The picture without its bar.
    static std::vector<std::uint8_t> still(int width, int height) {
        std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
        const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0, r = height / 4.0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
                const double dx = x - cx, dy = y - cy;
                p[0] = p[1] = p[2] = dx * dx + dy * dy <= r * r ? 255 : 0;
                p[3] = 255;
            }
        return pixels;
    }

    static void drawBar(std::vector<std::uint8_t>& pixels, int width, int height, int index) {
        const int bar = index % width;
        for (int y = 0; y < height / 16; ++y)
            for (int x = bar; x < bar + 8 && x < width; ++x) {
                std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
                p[0] = p[1] = p[2] = 128;
            }
    }

    void run() {
        const std::vector<std::uint8_t> base = still(m_settings.width, m_settings.height);
        std::vector<std::uint8_t> pixels;
        const auto period = std::chrono::duration<double>(m_settings.pace / m_settings.fps);
        const double start = hostTimeSeconds();
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; m_running.load(); ++i) {
            std::this_thread::sleep_until(
                begin +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(i * period));
            if (!m_running.load()) return;
            if (m_settings.frameLimit >= 0 && i >= m_settings.frameLimit) continue;
            pixels = base;  // the bar is drawn on a fresh copy: the last one stays behind
            drawBar(pixels, m_settings.width, m_settings.height, i);
            const double hostTime = start + i / m_settings.fps;
            m_onFrame(VideoFrame{pixels.data(), m_settings.width, m_settings.height,
                                 m_settings.width * 4, hostTime});
            std::lock_guard lock(m_log->mutex);
            if (!m_log->firstHostTime) m_log->firstHostTime = hostTime;
            ++m_log->delivered;
        }
    }

    void setRunning(bool running) {
        std::lock_guard lock(m_log->mutex);
        m_log->running = running;
    }

    Settings m_settings;
    std::shared_ptr<Log> m_log = std::make_shared<Log>();
    FrameHandler m_onFrame;
    std::atomic<bool> m_running{false};
    std::mutex m_stopMutex;
    std::thread m_thread;
};

}  // namespace mirvo::platform
