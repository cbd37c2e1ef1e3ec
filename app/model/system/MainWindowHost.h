#pragma once
// What the model needs of the main window to fit it to its content: its geometry as the shell
// measures it and a way to move it. The main window implements it and hands itself to the model;
// tests hand a fake. GUI thread only.
#include <optional>

#include "app/model/system/MainWindowGeometry.h"

namespace mirvo::app {

class MainWindowHost {
  public:
    virtual ~MainWindowHost() = default;
    // None while the window is not on a screen yet.
    virtual std::optional<MainWindowGeometry> mainWindowGeometry() const = 0;
    // Moves the window to `frame` (the same coordinates the geometry is given in); the growth
    // is animated, the fit is not.
    virtual void setMainWindowFrame(const WindowFrame& frame, bool animated) = 0;
};

}  // namespace mirvo::app
