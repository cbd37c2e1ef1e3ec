#pragma once
// Plays an audio file from an address, streaming it, until it ends or the player is stopped or
// destroyed. Used to listen to an online track before choosing it. The real player decodes with
// FFmpeg and plays through PulseAudio (platform/pulse); tests of its callers use FakeStreamPlayer.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace mirvo::platform {

class StreamPlayer {
  public:
    virtual ~StreamPlayer() = default;
    // Stops the sound at once; later calls do nothing. The destructor stops too.
    virtual void stop() = 0;
};

struct StreamPlayerOptions {
    std::string userAgent;  // sent with every HTTP request
    // Plain http is refused except to 127.0.0.1 when this is set (tests' loopback servers).
    bool allowLoopbackHttp = false;
    // The PulseAudio sink to play into; empty means the server's default.
    std::string sink;
    // The most bytes a stream may take: one that runs on past them ends. Zero: no bound.
    std::int64_t maxBytes = 0;
};

// Starts playing `url` on threads of its own and returns at once; nullptr when the address is
// refused (a scheme other than https, or http beside the loopback rule). A stream that fails
// later (no network, no audio server, not audio) ends silently.
using StreamPlayerFactory = std::function<std::unique_ptr<StreamPlayer>(const std::string& url)>;

}  // namespace mirvo::platform
