#pragma once
// The engines' libraries (FFmpeg, curl, PocketSphinx, OpenCV) are left out of start-up and bound
// on their first call. A first call on the GUI thread, such as the first shadow blurred or the
// first frame read, then waited tens of milliseconds for the dynamic linker, and a first call on
// a worker held the same linker lock. Binding them all from the work pool a moment after the
// window is up keeps both out of the user's way.
#include "app/model/system/Clock.h"

namespace mirvo::app {

// Schedules the binding on `clock`, `delay` seconds from now; the pool does it.
void warmUpEngines(Clock& clock, double delay = 1.0);

}  // namespace mirvo::app
