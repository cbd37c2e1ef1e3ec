#pragma once
// The devices of a recording in an X11 session: the window server, the input listener, the screen
// stream and the accessibility bus of the display that DISPLAY names, the PulseAudio server's
// microphone and system audio and the V4L2 camera, with the default master movie.
#include "CaptureSession.h"

namespace mirvo::capture {

// Connects to the X display now (the listener, stream and accessibility bus connect when they
// start). Throws the platform's std::runtime_error ("cannot open the X display …") without one.
CaptureDevices x11CaptureDevices();

}  // namespace mirvo::capture
