#pragma once
// An audio source for tests: chunks are whatever the test hands to its Feed, delivered on the
// thread that hands them over, in the format the Feed was given. The Feed records what the last
// start asked for, can make start fail, and can end or switch the stream as a lost device or a new
// default output would. It may outlive the source: once the source is stopped or gone, feeding
// does nothing.
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "AudioSource.h"

namespace mirvo::platform {

class FakeAudioSource final : public AudioSource {
  public:
    class Feed {
      public:
        // Delivers `frames` frames of the value `level` in every channel, first sample at
        // `hostTime`, before returning.
        void deliver(std::size_t frames, float level, double hostTime) {
            std::lock_guard lock(m_mutex);
            if (!m_onChunk) return;
            m_samples.assign(frames * static_cast<std::size_t>(m_channels), level);
            m_onChunk({m_samples.data(), frames, m_channels, m_sampleRate, hostTime});
        }
        // The format of the chunks from the next start on.
        void setFormat(int sampleRate, int channels) {
            std::lock_guard lock(m_mutex);
            m_sampleRate = sampleRate;
            m_channels = channels;
        }
        // The next starts throw NoAudioSource (noSource) or std::runtime_error with `message`;
        // an empty message lets them succeed.
        void setStartError(const std::string& message, bool noSource) {
            std::lock_guard lock(m_mutex);
            m_startError = message;
            m_noSource = noSource;
        }
        // The stream stops delivering and says so, as when the device or the server goes away.
        void end(const std::string& reason = "the device went away", double hostTime = 0) {
            std::lock_guard lock(m_mutex);
            if (!m_onChunk) return;
            m_onChunk = nullptr;
            if (m_onChange) m_onChange({AudioStreamChange::Kind::ended, reason, hostTime});
            m_onChange = nullptr;
        }
        // The stream goes on from another output, as when the default output changes.
        void switchTo(const std::string& output, double hostTime = 0) {
            std::lock_guard lock(m_mutex);
            if (m_onChunk && m_onChange)
                m_onChange({AudioStreamChange::Kind::switched, output, hostTime});
        }
        std::optional<AudioCapture> started() {
            std::lock_guard lock(m_mutex);
            return m_started;
        }
        bool running() {
            std::lock_guard lock(m_mutex);
            return static_cast<bool>(m_onChunk);
        }

      private:
        friend class FakeAudioSource;
        std::mutex m_mutex;
        ChunkHandler m_onChunk;
        ChangeHandler m_onChange;
        std::optional<AudioCapture> m_started;
        std::string m_startError;
        bool m_noSource = false;
        int m_sampleRate = 48000, m_channels = 1;
        std::vector<float> m_samples;
    };

    FakeAudioSource() : m_feed(std::make_shared<Feed>()) {}
    explicit FakeAudioSource(std::shared_ptr<Feed> feed) : m_feed(std::move(feed)) {}
    ~FakeAudioSource() override { FakeAudioSource::stop(); }

    std::shared_ptr<Feed> feed() const { return m_feed; }

    using AudioSource::start;
    AudioFormat start(const AudioCapture& what, ChunkHandler onChunk,
                      ChangeHandler onChange) override {
        std::lock_guard lock(m_feed->m_mutex);
        if (!m_feed->m_startError.empty()) {
            if (m_feed->m_noSource) throw NoAudioSource(m_feed->m_startError);
            throw std::runtime_error(m_feed->m_startError);
        }
        m_feed->m_started = what;
        m_feed->m_onChunk = std::move(onChunk);
        m_feed->m_onChange = std::move(onChange);
        return {m_feed->m_sampleRate, m_feed->m_channels};
    }
    void stop() override {
        std::lock_guard lock(m_feed->m_mutex);
        m_feed->m_onChunk = nullptr;
        m_feed->m_onChange = nullptr;
    }

  private:
    std::shared_ptr<Feed> m_feed;
};

}  // namespace mirvo::platform
