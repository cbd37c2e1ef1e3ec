#pragma once
// A screen stream for tests: pictures are whatever the test hands to its Feed (a size, one byte
// value for every pixel, a host time), delivered on the thread that hands them over. The Feed
// records the configuration of the last start, can make start fail, and can end the stream as the
// server would. It may outlive the stream: once the stream is stopped or gone, feeding does
// nothing. The handlers may stop the stream; a stop from another thread waits for a running
// handler call.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ScreenStream.h"

namespace mirvo::platform {

class FakeScreenStream final : public ScreenStream {
  public:
    class Feed {
      public:
        // Delivers one picture of `width`×`height` pixels whose bytes are all `fill`, stamped
        // `hostTime`, to the running stream's frame handler (if any) before returning.
        void deliver(int width, int height, std::uint8_t fill, double hostTime) {
            std::lock_guard lock(m_mutex);
            if (!m_onFrame) return;
            m_pixels.assign(std::size_t(width) * height * 4, fill);
            ScreenFrame frame{m_pixels.data(), width, height, width * 4, hostTime};
            auto onFrame = m_onFrame;  // the handler may stop the stream
            onFrame(frame);
        }
        // Delivers a picture of the size the stream was started with.
        void deliver(std::uint8_t fill, double hostTime) {
            int width = 0, height = 0;
            {
                std::lock_guard lock(m_mutex);
                if (m_config) width = m_config->width, height = m_config->height;
            }
            deliver(width, height, fill, hostTime);
        }
        // Ends the stream on its own, as a closed window or a lost server would: calls the stop
        // handler once, then delivers nothing more.
        void end(const std::string& reason) {
            std::lock_guard lock(m_mutex);
            if (!m_onFrame) return;
            m_onFrame = nullptr;
            auto onStopped = std::move(m_onStopped);
            m_onStopped = nullptr;
            if (onStopped) onStopped(reason);
        }
        // The next starts throw std::runtime_error(message); an empty message lets them succeed.
        void setStartError(const std::string& message) {
            std::lock_guard lock(m_mutex);
            m_startError = message;
        }
        // The configuration of the last successful start; absent before the first.
        std::optional<ScreenStreamConfig> config() {
            std::lock_guard lock(m_mutex);
            return m_config;
        }
        bool running() {
            std::lock_guard lock(m_mutex);
            return static_cast<bool>(m_onFrame);
        }

      private:
        friend class FakeScreenStream;
        std::recursive_mutex m_mutex;
        FrameHandler m_onFrame;
        StopHandler m_onStopped;
        std::optional<ScreenStreamConfig> m_config;
        std::string m_startError;
        std::vector<std::uint8_t> m_pixels;
    };

    FakeScreenStream() : m_feed(std::make_shared<Feed>()) {}
    // A stream on a feed the test already holds, so that it can be set up before the stream is
    // made (and serves the streams made after it).
    explicit FakeScreenStream(std::shared_ptr<Feed> feed) : m_feed(std::move(feed)) {}
    ~FakeScreenStream() override { FakeScreenStream::stop(); }

    std::shared_ptr<Feed> feed() const { return m_feed; }

    void start(const ScreenStreamConfig& config, FrameHandler onFrame,
               StopHandler onStopped) override {
        std::lock_guard lock(m_feed->m_mutex);
        if (!m_feed->m_startError.empty()) throw std::runtime_error(m_feed->m_startError);
        m_feed->m_config = config;
        m_feed->m_onFrame = std::move(onFrame);
        m_feed->m_onStopped = std::move(onStopped);
    }
    void stop() override {
        std::lock_guard lock(m_feed->m_mutex);
        m_feed->m_onFrame = nullptr;
        m_feed->m_onStopped = nullptr;
    }

  private:
    std::shared_ptr<Feed> m_feed;
};

}  // namespace mirvo::platform
