#pragma once
// The accessible element under a point of the screen (the real backend asks the accessibility bus;
// tests use a fake). Knows nothing of Mirvo's records: roles are the toolkit's own role names.
#include <optional>
#include <string>

#include "DisplayServer.h"

namespace mirvo::platform {

struct AccessibleElement {
    std::string role;        // the accessibility bus's role name, such as "push button" or "text"
    std::string name;        // empty when the element has none
    PixelRect extents;       // on the screen, root-window pixels
    bool multiLine = false;  // a text element that holds lines of text, not a one-line field
    bool operator==(const AccessibleElement&) const = default;
};

class Accessibility {
  public:
    virtual ~Accessibility() = default;
    // The deepest element at a root-window point, in the application whose window is topmost
    // there. Absent when nothing answers (no bus, an application that exposes nothing). May block
    // for a few milliseconds; call it off the threads that deliver input.
    virtual std::optional<AccessibleElement> elementAt(double x, double y) = 0;
};

}  // namespace mirvo::platform
