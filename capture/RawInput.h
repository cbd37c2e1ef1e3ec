#pragma once
// What the listener's raw input becomes in a recording, shared by everything that records input.
// Pure and thread-safe.
#include <optional>

#include "core/InputEvent.h"
#include "core/KeyCombo.h"
#include "platform/InputListener.h"

namespace mirvo::capture {

// The event a raw input event is recorded as, before its time, its position transform and its
// key's text: a click for the left (button 0) and right (button 1) buttons, a mouseUp for the
// left one, a scroll of one wheel step for buttons 4–7 (up and left positive), a keyDown for a
// key that is not a modifier alone; the position is the raw root-window position. Absent for
// anything else (other buttons, other releases, modifier keys pressed on their own).
std::optional<InputEvent> recordedEvent(const platform::RawInputEvent& raw);

// Whether `raw` is a press of `combo`: its key with exactly its modifiers, whatever the locks.
bool isPressOf(const platform::RawInputEvent& raw, const KeyCombo& combo);

}  // namespace mirvo::capture
