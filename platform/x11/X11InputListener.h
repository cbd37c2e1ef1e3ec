#pragma once
// The input listener of an X11 session: records the server's key and button presses and button
// releases (also those injected through XTEST) with the RECORD extension, on two connections of
// its own and a thread that delivers them; the pointer position comes from a root pointer query on
// a third connection. stop() may be called from any thread, also from inside the handler (it then
// returns at once and no further call follows this one).
#include <memory>

#include "platform/InputListener.h"

namespace mirvo::platform {

// Connects only when started or asked for the pointer, so it can be made without a server.
std::unique_ptr<InputListener> makeX11InputListener();

}  // namespace mirvo::platform
