#pragma once
// The capture devices this computer offers, named as the recorder takes them: audio inputs of the
// sound server (monitors of outputs left out; id = the source name, name = its description) and
// video capture nodes (id = the /dev/v4l/by-id path, else the /dev/video* path). Any thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mirvo::platform {

enum class DeviceKind { microphone, camera };

struct CaptureDevice {
    std::string uniqueID;
    std::string localizedName;
    bool operator==(const CaptureDevice&) const = default;
};

class DeviceSource {
  public:
    virtual ~DeviceSource() = default;
    // In the order the system reports them; empty when there is no sound server / no camera.
    virtual std::vector<CaptureDevice> microphones() = 0;
    virtual std::vector<CaptureDevice> cameras() = 0;
    // Runs `changed` with the kind of device (on any thread, possibly several times per plug)
    // after one was plugged in or removed, until the source goes. Called once per source.
    virtual void watch(std::function<void(DeviceKind)> changed) = 0;
};

// The sound server's sources and the V4L2 capture nodes, watched for hot-plug.
std::unique_ptr<DeviceSource> systemDeviceSource();

}  // namespace mirvo::platform
