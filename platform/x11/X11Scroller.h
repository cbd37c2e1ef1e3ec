#pragma once
// Scrolling through the X server's test input (XTEST): absolute pointer motion and clicks of
// wheel button 5, on a connection of the scroller's own, opened at the first use. Without a
// display or without XTEST it reads no pointer and sends nothing.
#include <memory>

#include "platform/Scroller.h"

namespace mirvo::platform {

class X11Scroller final : public Scroller {
  public:
    X11Scroller();
    ~X11Scroller() override;
    X11Scroller(const X11Scroller&) = delete;
    X11Scroller& operator=(const X11Scroller&) = delete;

    std::optional<QPoint> pointer() override;
    // Returns once the server has taken the events (not once the window has scrolled).
    void scrollDown(QPoint anchor, int clicks) override;
    void movePointer(QPoint position) override;

  private:
    struct State;
    // Null until the first use; stays null when that found no display or no XTEST.
    State* connection();

    std::unique_ptr<State> m;
    bool m_tried = false;
};

}  // namespace mirvo::platform
