#pragma once
// Takes of this X11 session: each records through its own capture::CaptureSession on the devices
// of the display DISPLAY names. The display list is read through one connection, made at the
// first question (none when there is no X server). GUI thread, but for the takes (see Take).
#include <memory>
#include <mutex>

#include "app/model/recording/CaptureService.h"
#include "platform/DisplayServer.h"

namespace mirvo::app {

// A take that records through a capture::CaptureSession on `devices`: this service's takes record
// on x11CaptureDevices().
std::unique_ptr<Take> makeSessionTake(const std::filesystem::path& bundle, TakeSettings settings,
                                      capture::CaptureDevices devices);

class X11CaptureService final : public CaptureService {
  public:
    X11CaptureService();
    ~X11CaptureService() override;

    std::unique_ptr<Take> makeTake(const std::filesystem::path& bundle,
                                   TakeSettings settings) override;
    std::int64_t freeBytes(const std::filesystem::path& folder) override;
    // Free bytes on the volume of `folder`; the largest int64 when that cannot be told.
    static std::int64_t freeBytesOf(const std::filesystem::path& folder);
    std::vector<QRect> screens() override;
    std::optional<QRect> screenFor(const capture::CaptureTarget& target) override;
    // On a thread of the work pool, one measurement at a time, into a scratch movie in the
    // temporary folder; none without a work pool or a display.
    capture::MasterMeasuredAhead measureMasterAhead(const capture::CaptureTarget& target) override;
    // The display server the takes record from; null without an X server.
    platform::DisplayServer* displayServer() { return server(); }

  private:
    // Null when there is no X server to ask.
    platform::DisplayServer* server();

    std::unique_ptr<platform::DisplayServer> m_server;
    bool m_connected = false;  // tried to connect
    // Held by a measurement while it runs: two at once would share the scratch movie and each
    // other's cores.
    std::shared_ptr<std::mutex> m_measuring = std::make_shared<std::mutex>();
};

}  // namespace mirvo::app
