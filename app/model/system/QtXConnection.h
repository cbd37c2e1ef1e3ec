#pragma once
// The application's own connection to the X server, on which hot keys are grabbed and key names
// read. GUI thread only.

namespace mirvo::app {

// Qt's xcb_connection_t*, null on another platform plugin (offscreen, Wayland) or without a GUI
// application.
void* qtXConnection();

}  // namespace mirvo::app
