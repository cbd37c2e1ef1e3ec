#pragma once
// One value of the desktop's GSettings, read in-process through GIO (dconf's memory-mapped
// database): no child process, no waiting. Kept apart from Qt's headers, whose `signals` keyword
// clashes with GIO's.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mirvo::app {

// The string value of `key` in `schema` (an enumeration's nick for an enum key); none when the
// schema is not installed, lacks the key, or the key holds no string.
std::optional<std::string> gsettingsString(const char* schema, const char* key);

// Calls `changed` each time a key of `schema` changes, while the returned watch lives; null when
// the schema is not installed. The calls arrive in the GLib main context of the calling thread.
std::shared_ptr<void> watchGSettings(const char* schema, std::function<void()> changed);

}  // namespace mirvo::app
