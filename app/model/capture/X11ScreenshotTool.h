#pragma once
// Still pictures from this X session: the root window's pixels for a display or an area, a
// window's own picture through Composite, never with the pointer. A picture has one pixel per root
// pixel; its scale is the device pixel ratio of the chosen display's screen (a window's: the one
// holding its centre). What the capture is of is looked up on the GUI thread; the grab itself runs
// on a thread of the tool's, one at a time (a window's may wait up to 0.6 s for its client to
// repaint), and the answer comes back on the GUI thread. GUI thread; destruction waits for a grab
// under way.
#include <QObject>
#include <functional>
#include <memory>

#include "app/model/capture/ScreenshotTool.h"
#include "app/model/system/QueuedResults.h"
#include "platform/DisplayServer.h"

class QThreadPool;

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
    // The grabber, made at the first grab and used on the grab thread only.
    struct Grabber;
    void answer(std::optional<std::uint32_t> window, std::optional<QImage> image, double scale,
                const QString& error, const std::function<void(ScreenshotOutcome)>& done);

    std::function<platform::DisplayServer*()> m_server;
    std::shared_ptr<Grabber> m_grabber;
    std::unique_ptr<QThreadPool> m_grabs;  // one thread
    QueuedResults m_results;
};

}  // namespace mirvo::app
