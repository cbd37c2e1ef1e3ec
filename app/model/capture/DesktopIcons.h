#pragma once
// Hides and shows the icons the desktop draws, through the desktop's own live setting. GUI
// thread; each call may wait on the desktop's command-line tools for a few seconds.
namespace mirvo::app {

class DesktopIcons {
  public:
    virtual ~DesktopIcons() = default;
    // Whether this session's desktop draws icons that can be switched; false where nothing can
    // hide them, and then the other calls do nothing.
    virtual bool available() const = 0;
    // Read afresh from the desktop on every call; false when it cannot be read.
    virtual bool hidden() const = 0;
    // Hiding keeps the value it replaces, and showing puts exactly that value back. Nothing
    // happens when the icons already are as asked; a failure leaves them as they were, silently.
    virtual void setHidden(bool hide) = 0;
};

// A session whose desktop draws no icons that could be switched.
struct NoDesktopIcons final : DesktopIcons {
    bool available() const override { return false; }
    bool hidden() const override { return false; }
    void setHidden(bool) override {}
};

}  // namespace mirvo::app
