#pragma once
// Still pictures from this X session: the root window's pixels for a display or an area, a
// window's own picture through Composite, never with the pointer. A picture has one pixel per root
// pixel; its scale is the device pixel ratio of the chosen display's screen (a window's: the one
// holding its centre). The grab runs on the GUI thread at the next event-loop turn (a few
// milliseconds, through shared memory); the answer comes in the same turn. GUI thread.
#include <QObject>
#include <functional>
#include <memory>

#include "app/model/capture/ScreenshotTool.h"
#include "platform/DisplayServer.h"

namespace mirvo::platform {
class X11StillGrabber;
}

namespace mirvo::app {

class X11ScreenshotTool final : public QObject, public ScreenshotTool {
  public:
    // `server` answers the display list, or null where there is no X server; it is asked at each
    // capture and must outlive the tool.
    explicit X11ScreenshotTool(std::function<platform::DisplayServer*()> server);
    ~X11ScreenshotTool() override;

    void capture(const capture::CaptureTarget& target,
                 std::function<void(ScreenshotOutcome)> done) override;

  private:
    ScreenshotOutcome grab(const capture::CaptureTarget& target);
    platform::X11StillGrabber& grabber();  // throws when no X server answers

    std::function<platform::DisplayServer*()> m_server;
    std::unique_ptr<platform::X11StillGrabber> m_grabber;  // made at the first capture
};

}  // namespace mirvo::app
