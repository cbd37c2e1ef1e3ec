#pragma once
// The one monotonic clock that stamps every captured buffer (frames, audio chunks, input events).
namespace mirvo::platform {

// Seconds on CLOCK_MONOTONIC: steady, unaffected by changes of the wall clock.
double hostTimeSeconds() noexcept;

}  // namespace mirvo::platform
