#include "PathSafety.h"

#include <vector>

#include <sys/stat.h>

namespace mirvo {

namespace {

// The resolved path as its names, without the empty name a trailing slash leaves.
std::vector<std::filesystem::path> resolvedParts(const std::filesystem::path& path,
                                                 std::error_code& ec) {
    std::vector<std::filesystem::path> parts;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) return parts;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
    if (ec) return parts;
    for (const std::filesystem::path& part : resolved.lexically_normal())
        if (!part.empty()) parts.push_back(part);
    return parts;
}

}  // namespace

bool liesInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    std::error_code ec;
    const auto inner = resolvedParts(path, ec);
    if (ec) return false;
    const auto outer = resolvedParts(folder, ec);
    if (ec || outer.empty() || inner.size() <= outer.size()) return false;
    for (std::size_t i = 0; i < outer.size(); ++i)
        if (inner[i] != outer[i]) return false;
    return true;
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool samePlace(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (sameFile(a, b)) return true;
    std::error_code ec;
    const auto pa = resolvedParts(a, ec);
    if (ec) return false;
    const auto pb = resolvedParts(b, ec);
    return !ec && pa == pb;
}

bool isFileOf(const std::filesystem::path& path, const std::filesystem::path& folder) {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) return false;
    if (liesInside(path, folder)) return true;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        struct stat entry {};
        // Followed: a symlink of the bundle that leads out makes its target one of its files.
        if (::stat(it->path().c_str(), &entry) == 0 && entry.st_dev == target.st_dev &&
            entry.st_ino == target.st_ino)
            return true;
    }
    return false;
}

}  // namespace mirvo
