#include "platform/DeviceSource.h"

#include <mutex>

#include "platform/VideoNodeWatch.h"
#include "platform/media/V4l2Devices.h"
#include "platform/pulse/PulseSourceList.h"

namespace mirvo::platform {

namespace {

class SystemDeviceSource final : public DeviceSource {
  public:
    std::vector<CaptureDevice> microphones() override { return m_audio.inputs(); }
    std::vector<CaptureDevice> cameras() override { return v4l2Cameras(); }

    void watch(std::function<void()> changed) override {
        std::lock_guard lock(m_watchMutex);
        // The old node watch's thread ends before the new one starts: one thread per /dev watch.
        m_videoNodes.reset();
        m_audio.onChange(changed);
        if (changed) m_videoNodes = std::make_unique<VideoNodeWatch>("/dev", std::move(changed));
    }

  private:
    PulseSourceList m_audio;
    std::mutex m_watchMutex;
    std::unique_ptr<VideoNodeWatch> m_videoNodes;  // goes first: its handler may read the audio
};

}  // namespace

std::unique_ptr<DeviceSource> systemDeviceSource() {
    return std::make_unique<SystemDeviceSource>();
}

}  // namespace mirvo::platform
