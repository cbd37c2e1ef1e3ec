#include "platform/DeviceSource.h"

#include "platform/VideoNodeWatch.h"
#include "platform/media/V4l2Devices.h"
#include "platform/pulse/PulseSourceList.h"

namespace mirvo::platform {

namespace {

class SystemDeviceSource final : public DeviceSource {
  public:
    std::vector<CaptureDevice> microphones() override { return m_audio->inputs(); }
    std::vector<CaptureDevice> cameras() override { return v4l2Cameras(); }

    void watch(std::function<void(DeviceKind)> changed) override {
        m_audioWatch = m_audio->watch([changed] { changed(DeviceKind::microphone); });
        m_videoNodes = std::make_unique<VideoNodeWatch>(
            VideoNodeWatch::udevEvents(),
            [changed = std::move(changed)] { changed(DeviceKind::camera); });
    }

  private:
    // Shared with the permission checks, which follow the same sources.
    std::shared_ptr<PulseSourceList> m_audio = PulseSourceList::shared();
    std::unique_ptr<PulseSourceList::Watch> m_audioWatch;
    std::unique_ptr<VideoNodeWatch> m_videoNodes;  // goes first: its handler may read the audio
};

}  // namespace

std::unique_ptr<DeviceSource> systemDeviceSource() {
    return std::make_unique<SystemDeviceSource>();
}

}  // namespace mirvo::platform
