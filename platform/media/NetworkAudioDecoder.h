#pragma once
// Decodes the first audio stream found at a network address into interleaved float samples at a
// chosen rate and channel count, a frame at a time, while the bytes arrive. Blocking; one thread at
// a time. Only the containers of kAudioContainers (OpenedAudio.h) are read. Errors are MediaError
// naming the address; once `interrupted` answers true, whatever call is waiting on the network
// gives up soon and throws.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace mirvo::platform {

struct NetworkAudioOptions {
    // The FFmpeg protocols allowed for the address and for any redirect it leads to,
    // comma-separated, such as "https,tls,tcp".
    std::string protocols;
    std::string userAgent;
    // The authorities a server's certificate must come from (a PEM file); empty: the system's.
    std::string caFile;
    // How long a read or a connection may wait for the server before the stream fails.
    std::chrono::microseconds readTimeout = std::chrono::seconds(20);
    // The most bytes taken from the address: a stream that runs on past them fails. Zero: no
    // bound.
    std::int64_t maxBytes = 0;
    // Asked from the decoding thread, often, while FFmpeg waits; must be cheap and thread-safe.
    std::function<bool()> interrupted;
};

class NetworkAudioDecoder {
  public:
    // Opens the address and finds its audio stream and decoder; throws MediaError when it cannot.
    NetworkAudioDecoder(const std::string& url, NetworkAudioOptions options, int sampleRate,
                        int channels);
    ~NetworkAudioDecoder();
    NetworkAudioDecoder(NetworkAudioDecoder&&) noexcept;
    NetworkAudioDecoder& operator=(NetworkAudioDecoder&&) noexcept;

    // The next samples, interleaved, valid until the next call; empty once the stream is over.
    std::span<const float> read();

  private:
    struct State;
    std::unique_ptr<State> m;
};

}  // namespace mirvo::platform
