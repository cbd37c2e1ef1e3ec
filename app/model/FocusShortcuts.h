#pragma once
// Runs one of the user's named desktop shortcuts, such as the one that silences notifications
// while a take records. Returns at once; a shortcut that cannot run is ignored. GUI thread.
#include <string>

namespace mirvo::app {

class FocusShortcuts {
  public:
    virtual ~FocusShortcuts() = default;
    virtual void run(const std::string& name) = 0;
};

// This desktop has no named shortcuts to run yet.
struct NoFocusShortcuts final : FocusShortcuts {
    void run(const std::string&) override {}
};

}  // namespace mirvo::app
