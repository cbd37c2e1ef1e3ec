#pragma once
// The main window's two size corrections as pure functions over its geometry, so that the shell
// only gathers the numbers and applies the answer. Coordinates in logical pixels, y growing
// downwards; both keep the window's top edge where it is. Any thread.
#include <optional>

namespace mirvo::app {

struct WindowFrame {
    double x = 0;
    double y = 0;  // the top edge
    double width = 0;
    double height = 0;
    bool operator==(const WindowFrame&) const = default;
};

// The main window as the shell measures it.
struct MainWindowGeometry {
    WindowFrame frame;
    double contentHeight = 0;  // the content view's current height
    double topInset = 0;       // the content view's top safe-area inset
    double minimumHeight = 0;  // the window's least height
    // The bottom of the visible area of the window's screen; none when it is on no screen.
    std::optional<double> visibleBottom;
};

// What the shell does: remember that the correction is spent, and move the window when a frame is
// given (the shrink without animation, the growth animated).
struct WindowCorrection {
    bool spent = false;
    std::optional<WindowFrame> frame;
    bool operator==(const WindowCorrection&) const = default;
};

// Content heights at or below this are not yet laid out.
inline constexpr double kLeastContentHeight = 100;

// Shrinks a main window taller than its content, once per launch: nothing while `fitted` is set,
// the window is missing, or `contentHeight` is not above 100 (a later call tries again). A window
// less than 6 taller than it needs is left alone; the fit is spent either way. Never shrinks below
// the window's least height.
WindowCorrection fitMainWindowToContent(bool fitted,
                                        const std::optional<MainWindowGeometry>& window,
                                        double contentHeight);

// Grows the main window once, after it was fitted, when a new timeline lane needs a little more
// room (4 < needed ≤ 48), as far as the screen's visible area allows; spent when needed is in that
// range, even when there is no room left to grow.
WindowCorrection growMainWindowForLane(bool grew, bool fitted,
                                       const std::optional<MainWindowGeometry>& window,
                                       double contentHeight);

}  // namespace mirvo::app
