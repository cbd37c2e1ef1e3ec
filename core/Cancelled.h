#pragma once
// The end of a blocking call whose caller asked it to stop (a std::stop_token handed to it). It is
// not a failure and deliberately not a std::exception: the handlers that turn a failure into a
// fallback result (an empty transcript, no hints) must let it pass, so a stopped call never
// leaves something that looks like its result.
#include <stop_token>

namespace mirvo {

struct Cancelled {};

// Throws Cancelled when `stop` was asked to stop.
inline void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) throw Cancelled{};
}

}  // namespace mirvo
