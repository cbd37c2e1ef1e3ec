#pragma once
// The accessible element under a point, asked of the accessibility bus (AT-SPI). The window server
// picks the application whose window is topmost at the point (the bus knows no stacking order);
// that application's tree is then searched down to the deepest element at the point.
//
// The object may be created and destroyed on any thread; call elementAt from one thread at a time
// (a worker: a look-up blocks for milliseconds, up to about two seconds for a hung application).
// Every instance in the process shares one connection to the bus, made at the first look-up that
// finds a bus and kept for the process's life (the library cannot reconnect): a look-up that finds
// no bus tries again next time, but a bus that goes away ends look-ups. Look-ups of all instances
// run one at a time. elementAt never throws: no X display, no bus, an application that exposes
// nothing, an error or a time-out all give no element.
#include <memory>

#include "platform/Accessibility.h"

namespace mirvo::platform {

std::unique_ptr<Accessibility> makeAtspiAccessibility();

}  // namespace mirvo::platform
