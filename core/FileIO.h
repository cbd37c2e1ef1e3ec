#pragma once
// Whole-file reads and writes. Every whole-file write of the project goes through replaceFile so
// that a crash or a full disk never leaves a half-written file where a good one stood.
// Errors are std::system_error carrying errno and the path.
#include <filesystem>
#include <string>
#include <string_view>

namespace mirvo {

std::string readFile(const std::filesystem::path& path);

// Writes `bytes` to a temporary file in the target's folder, flushes it to disk and renames it
// over `path`. On failure the temporary is removed and any previous file at `path` is untouched.
void replaceFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace mirvo
