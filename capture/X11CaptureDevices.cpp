#include "X11CaptureDevices.h"

#include "platform/atspi/AtspiAccessibility.h"
#include "platform/media/V4l2VideoSource.h"
#include "platform/pulse/PulseAudioSource.h"
#include "platform/x11/X11DisplayServer.h"
#include "platform/x11/X11InputListener.h"
#include "platform/x11/X11ScreenStream.h"

namespace mirvo::capture {

CaptureDevices x11CaptureDevices() {
    CaptureDevices devices;
    // First: without a display nothing else is made.
    devices.displayServer = platform::connectX11DisplayServer();
    devices.input = platform::makeX11InputListener();
    devices.screen = platform::makeX11ScreenStream();
    devices.accessibility = platform::makeAtspiAccessibility();
    devices.microphoneSource = platform::makePulseAudioSource;
    devices.systemAudioSource = platform::makePulseAudioSource;
    devices.camera = platform::makeV4l2VideoSource;
    return devices;
}

}  // namespace mirvo::capture
