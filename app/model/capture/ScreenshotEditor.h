#pragma once
// Where a captured picture is opened for the user to mark up, copy or save. GUI thread only.
#include <QImage>

#include "app/model/settings/AppSettings.h"

namespace mirvo::app {

class ScreenshotEditor {
  public:
    virtual ~ScreenshotEditor() = default;
    // Opens a new editor window in front with `image`, of which `scale` pixels make one point,
    // and returns at once. `settings` are those of the moment the screenshot began; the editor
    // takes its look from them. The editor keeps its windows until the user closes them.
    virtual void present(const QImage& image, double scale, const AppSettings& settings) = 0;
};

// Where no window can be shown: the picture is dropped.
struct NoScreenshotEditor final : ScreenshotEditor {
    void present(const QImage&, double, const AppSettings&) override {}
};

}  // namespace mirvo::app
