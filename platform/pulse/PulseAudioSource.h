#pragma once
// The audio source of the PulseAudio server that PULSE_SERVER (or the user's session) names; it
// also serves PipeWire desktops through their PulseAudio layer. A source's unique id is its name.
#include <memory>

#include "platform/AudioSource.h"

namespace mirvo::platform {

// Nothing connects until start.
std::unique_ptr<AudioSource> makePulseAudioSource();

}  // namespace mirvo::platform
