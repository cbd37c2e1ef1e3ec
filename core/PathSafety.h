#pragma once
// Questions about where a path really leads, for code that must not read outside a folder or
// overwrite a file it was not meant to. Symlinks and ".." are resolved as far as the path exists.
// Never throw; any thread.
#include <filesystem>

namespace mirvo {

// Whether `path` lies strictly below `folder` once both are resolved ("..", ".", symlinks, a
// relative path taken from the working directory). The folder itself is not inside.
bool liesInside(const std::filesystem::path& path, const std::filesystem::path& folder);

// Whether two paths name one existing file: the same device and inode, so hard links count too.
// False when either does not exist.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether two paths lead to one place once resolved, or name one existing file.
bool samePlace(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether `path` names an existing file that is also a file somewhere below `folder` (a hard
// link to it, a symlink, or the file itself). Looks through the whole folder.
bool isFileOf(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace mirvo
