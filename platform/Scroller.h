#pragma once
// Synthetic scrolling: the pointer moved to a point of the screen and the mouse wheel turned there,
// so that whatever window lies under that point scrolls as if the user did it. Positions are root
// pixels. The real backend sends X11 test input; tests use a fake. One thread at a time.
#include <QPoint>
#include <optional>

namespace mirvo::platform {

class Scroller {
  public:
    virtual ~Scroller() = default;
    // Where the pointer is now; none when it cannot be read.
    virtual std::optional<QPoint> pointer() = 0;
    // Moves the pointer to `anchor`, then turns the wheel `clicks` notches towards the end of the
    // content (downwards). Events that cannot be sent are skipped without notice.
    virtual void scrollDown(QPoint anchor, int clicks) = 0;
    // Puts the pointer at `position`.
    virtual void movePointer(QPoint position) = 0;
};

// Where nothing can be scrolled (no display, tests of other things): the pointer is unknown and
// nothing moves, so content looks as if it were already at its end.
struct NoScroller final : Scroller {
    std::optional<QPoint> pointer() override { return std::nullopt; }
    void scrollDown(QPoint, int) override {}
    void movePointer(QPoint) override {}
};

}  // namespace mirvo::platform
