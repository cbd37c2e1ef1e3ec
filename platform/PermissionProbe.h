#pragma once
// The Linux facts behind the application's privacy grants. Nothing here prompts: Linux has no
// consent dialog for these, so each fact is whether the service the grant stands for is there.
// Every read is cheap and never waits long on a dead service: the X facts are probed once when
// the probe is made, the audio server is followed by a subscription so that a read is a memory
// read, the accessibility bus is asked with a short time-out and the camera is opened without
// blocking. Reads from one thread at a time, except waylandSession() and inputListening(): they
// read only what the probe keeps, and may be read beside any other read.
#include <memory>

namespace mirvo::platform {

class PermissionProbe {
  public:
    virtual ~PermissionProbe() = default;

    // The session says it is a Wayland session (XDG_SESSION_TYPE), where screen and input are
    // not available to an X11 client.
    virtual bool waylandSession() = 0;
    // An X11 session whose server offers shared-memory grabs (MIT-SHM).
    virtual bool screenCapture() = 0;
    // An X11 session whose server offers the RECORD extension the input listener uses.
    virtual bool inputListening() = 0;
    // The accessibility bus answers and toolkit accessibility is enabled.
    virtual bool accessibility() = 0;
    // The audio server has a source that is not the monitor of an output.
    virtual bool microphone() = 0;
    // Some /dev/video* device opens as a video capture device.
    virtual bool camera() = 0;
};

// The probe of this session, following the process's environment (DISPLAY, the session bus, the
// audio server) as it is when it is made; it connects to each as it is made (waiting up to a
// second for the audio server's first listing).
std::unique_ptr<PermissionProbe> makePermissionProbe();

}  // namespace mirvo::platform
