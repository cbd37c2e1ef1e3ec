#pragma once
// The real StreamPlayer: FFmpeg fetches and decodes the address on a thread of the player's own,
// which plays what it decodes through PulseAudio (the server PULSE_SERVER or the session names).
#include <memory>
#include <string>

#include "platform/StreamPlayer.h"

namespace mirvo::platform {

// Starts playing `url` into `options.sink` and returns at once; nullptr, with nothing opened, when
// the address is refused: only https, or http to 127.0.0.1 when options.allowLoopbackHttp is
// set. A stream that fails later ends silently after one line on stderr.
std::unique_ptr<StreamPlayer> startStreamPlayer(const std::string& url,
                                                const StreamPlayerOptions& options);

// A factory that starts players with `options`.
StreamPlayerFactory makeStreamPlayerFactory(StreamPlayerOptions options);

}  // namespace mirvo::platform
