#pragma once
// One value of the desktop's GSettings, read in-process through GIO (dconf's memory-mapped
// database): no child process, no waiting. Kept apart from Qt's headers, whose `signals` keyword
// clashes with GIO's.
#include <optional>
#include <string>

namespace mirvo::app {

// The string value of `key` in `schema` (an enumeration's nick for an enum key); none when the
// schema is not installed, lacks the key, or the key holds no string.
std::optional<std::string> gsettingsString(const char* schema, const char* key);

}  // namespace mirvo::app
