#pragma once
// One tall picture of content longer than the screen: the user picks an area, which is then
// scrolled and captured. GUI thread only.
#include <functional>
#include <optional>

#include "app/model/capture/ScreenshotTool.h"

namespace mirvo::app {

class ScrollingCapture {
  public:
    virtual ~ScrollingCapture() = default;
    // Hides the application, opens the area picker after kAreaPickerDelay and captures the
    // picked area. `done` runs once on the GUI thread, never within this call, with the picture,
    // or with none when the pick was cancelled or the capture failed; it does not run once this
    // object has gone. Bringing the application back is the caller's: only it knows whether a
    // take under way keeps it hidden.
    virtual void pickAndRun(std::function<void(std::optional<Screenshot>)> done) = 0;
};

}  // namespace mirvo::app
