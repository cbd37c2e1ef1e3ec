#pragma once
// Sample-rate and channel-count conversion of decoded audio held in memory. Blocking; any thread.
#include "DecodedAudio.h"

namespace mirvo::platform {

// `audio` at `sampleRate` with `channels` channels. A single input channel is copied unchanged
// into every output channel; other counts are mixed by FFmpeg's standard layout for each count
// (a count that has none, such as 9, cannot be mixed into another). Throws MediaError when a rate
// or count is not positive or the conversion fails; std::bad_alloc when the output cannot be held.
DecodedAudio resample(const DecodedAudio& audio, int sampleRate, int channels);

}  // namespace mirvo::platform
