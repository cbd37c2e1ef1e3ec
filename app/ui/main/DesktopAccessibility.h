#pragma once
// Switches the desktop session's accessibility on: sets org.a11y.Status IsEnabled on the session
// bus's org.a11y.Bus, which toolkits watch to start offering their widgets to AT-SPI. Apps
// started before may only notice after a restart. Any thread with a session bus.
#include <QString>
#include <optional>

namespace mirvo::app {

// The bus's error text when the switch failed (no session bus, no accessibility bus); none when
// it is on.
std::optional<QString> enableDesktopAccessibility();

}  // namespace mirvo::app
