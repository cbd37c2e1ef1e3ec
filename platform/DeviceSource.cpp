#include "platform/DeviceSource.h"

namespace mirvo::platform {

namespace {

struct NoDevices final : DeviceSource {
    std::vector<CaptureDevice> microphones() override { return {}; }
    std::vector<CaptureDevice> cameras() override { return {}; }
    void watch(std::function<void()>) override {}
};

}  // namespace

std::unique_ptr<DeviceSource> systemDeviceSource() {
    return std::make_unique<NoDevices>();
}

}  // namespace mirvo::platform
