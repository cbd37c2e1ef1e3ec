#include "PulseStreamPlayer.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "platform/media/NetworkAudioDecoder.h"

namespace mirvo::platform {

namespace {

// PulseAudio converts to the sink's own format; this one loses nothing of a track.
constexpr std::uint32_t kRate = 48000;
constexpr std::uint8_t kChannels = 2;
// The server's buffer ahead of the speaker. A write waits at most this long for room, so it also
// bounds how long stop() waits for the playing thread.
constexpr double kBufferSeconds = 0.2;

// The FFmpeg protocols `url` may use, or nothing when the address is refused.
std::optional<std::string> protocolsFor(std::string_view url, bool allowLoopbackHttp) {
    // Spaces and control characters have no place in an address, and a line break would let the
    // address add headers of its own to the request.
    if (std::any_of(url.begin(), url.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }))
        return std::nullopt;
    constexpr std::string_view https = "https://";
    constexpr std::string_view http = "http://";
    if (url.starts_with(https))
        return url.size() > https.size() ? std::optional<std::string>("https,tls,tcp")
                                         : std::nullopt;
    if (!allowLoopbackHttp || !url.starts_with(http)) return std::nullopt;
    const std::string_view rest = url.substr(http.size());
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    constexpr std::string_view loopback = "127.0.0.1";
    if (!authority.starts_with(loopback)) return std::nullopt;
    const std::string_view port = authority.substr(loopback.size());
    const bool portOk = port.empty() || (port.size() >= 2 && port.size() <= 6 && port[0] == ':' &&
                                         std::all_of(port.begin() + 1, port.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; }));
    if (!portOk) return std::nullopt;
    return "http,tcp";
}

// A playback stream of the audio server, open while the object lives; freeing it drops whatever
// has not been heard yet.
class PulsePlayback {
  public:
    explicit PulsePlayback(const std::string& sink) {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, kChannels};
        pa_buffer_attr attr;
        attr.maxlength = attr.prebuf = attr.minreq = attr.fragsize = static_cast<std::uint32_t>(-1);
        attr.tlength =
            static_cast<std::uint32_t>(kBufferSeconds * kRate) * kChannels * sizeof(float);
        int error = 0;
        m_stream = pa_simple_new(nullptr, "Mirvo", PA_STREAM_PLAYBACK,
                                 sink.empty() ? nullptr : sink.c_str(), "Track preview", &spec,
                                 nullptr, &attr, &error);
        if (!m_stream)
            throw std::runtime_error(std::string("no audio server: ") + pa_strerror(error));
    }
    ~PulsePlayback() { pa_simple_free(m_stream); }
    PulsePlayback(const PulsePlayback&) = delete;
    PulsePlayback& operator=(const PulsePlayback&) = delete;

    void write(std::span<const float> samples) {
        int error = 0;
        if (pa_simple_write(m_stream, samples.data(), samples.size_bytes(), &error) < 0)
            throw std::runtime_error(std::string("play: ") + pa_strerror(error));
    }
    // Waits until everything written has been heard.
    void drain() {
        int error = 0;
        if (pa_simple_drain(m_stream, &error) < 0)
            throw std::runtime_error(std::string("play: ") + pa_strerror(error));
    }

  private:
    pa_simple* m_stream = nullptr;
};

class PulseStreamPlayer final : public StreamPlayer {
  public:
    PulseStreamPlayer(std::string url, std::string protocols, StreamPlayerOptions options)
        : m_thread([this, url = std::move(url), protocols = std::move(protocols),
                    options = std::move(options)] { play(url, protocols, options); }) {}
    ~PulseStreamPlayer() override { PulseStreamPlayer::stop(); }
    PulseStreamPlayer(const PulseStreamPlayer&) = delete;
    PulseStreamPlayer& operator=(const PulseStreamPlayer&) = delete;

    void stop() override {
        m_stopping = true;
        if (m_thread.joinable()) m_thread.join();
    }

  private:
    // On the player's thread.
    void play(const std::string& url, const std::string& protocols,
              const StreamPlayerOptions& options) {
        try {
            // The audio server first: without one there is no reason to fetch anything.
            PulsePlayback playback(options.sink);
            NetworkAudioDecoder decoder(url,
                                        {.protocols = protocols,
                                         .userAgent = options.userAgent,
                                         .readTimeout = std::chrono::seconds(20),
                                         .maxBytes = options.maxBytes,
                                         .interrupted = [this] { return m_stopping.load(); }},
                                        kRate, kChannels);
            while (!m_stopping) {
                const std::span<const float> samples = decoder.read();
                if (samples.empty()) {
                    playback.drain();
                    return;
                }
                playback.write(samples);
            }
        } catch (const std::exception& e) {
            // Stopping interrupts FFmpeg mid-read: that is no failure.
            if (!m_stopping) std::fprintf(stderr, "warning: track preview: %s\n", e.what());
        }
    }

    std::atomic<bool> m_stopping = false;
    // Last: it starts once everything it reads is in place.
    std::thread m_thread;
};

}  // namespace

std::unique_ptr<StreamPlayer> startStreamPlayer(const std::string& url,
                                                const StreamPlayerOptions& options) {
    std::optional<std::string> protocols = protocolsFor(url, options.allowLoopbackHttp);
    if (!protocols) return nullptr;
    return std::make_unique<PulseStreamPlayer>(url, std::move(*protocols), options);
}

StreamPlayerFactory makeStreamPlayerFactory(StreamPlayerOptions options) {
    return [options = std::move(options)](const std::string& url) {
        return startStreamPlayer(url, options);
    };
}

}  // namespace mirvo::platform
