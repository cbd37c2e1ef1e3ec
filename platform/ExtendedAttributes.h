#pragma once
// Extended attributes ("user.*" names) of a file or folder, through its path. Reading follows a
// symbolic link; setting never does, so that a link cannot carry a write elsewhere (the system
// keeps no user attributes on a link itself: EPERM). Any thread; failures are answers, never
// exceptions.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mirvo::ExtendedAttributes {

// The attribute's bytes; none when the entry has no such attribute or the file system refuses
// to say (no user attributes, no access, no such entry).
std::optional<std::string> get(const std::filesystem::path& path, const std::string& name);

// Sets the attribute of the entry itself, replacing any value. The errno of a failure (ENOTSUP
// where the file system keeps no user attributes, EPERM on a link), else 0.
int set(const std::filesystem::path& path, const std::string& name, std::string_view value);

}  // namespace mirvo::ExtendedAttributes
