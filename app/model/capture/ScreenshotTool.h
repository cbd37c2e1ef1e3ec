#pragma once
// Still pictures of a display, an area or one window, without the pointer. The application runs on
// the X11 tool, tests on fakes. GUI thread.
#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "app/model/system/Clock.h"
#include "capture/CaptureSession.h"

namespace mirvo::app {

// A captured picture and how many of its pixels make one point of the screen it came from.
struct Screenshot {
    QImage image;
    double scale = 1;
};

// What a capture gave: the picture, or the description of why there is none.
struct ScreenshotOutcome {
    std::optional<Screenshot> shot;
    QString error;  // set exactly when shot is none
};

class ScreenshotTool {
  public:
    virtual ~ScreenshotTool() = default;
    // Captures `target`: a display, the display under the pointer now, an area (root-window
    // pixels, as the target holds it; parts beyond the root are black) or one window on its own.
    // `done` runs once on the GUI thread, never within this call. Errors: "No display is available
    // to capture.", "The window is no longer on screen.", else the X server's.
    virtual void capture(const capture::CaptureTarget& target,
                         std::function<void(ScreenshotOutcome)> done) = 0;
};

// No display to capture from: every capture fails, as a real one does, on a later turn of the
// event loop.
struct NoScreenshotTool final : ScreenshotTool {
    explicit NoScreenshotTool(Clock& clock) : clock(clock) {}
    void capture(const capture::CaptureTarget&,
                 std::function<void(ScreenshotOutcome)> done) override {
        clock.schedule(0, [done = std::move(done)] {
            done({std::nullopt, QStringLiteral("No display is available to capture.")});
        });
    }
    Clock& clock;
};

}  // namespace mirvo::app
