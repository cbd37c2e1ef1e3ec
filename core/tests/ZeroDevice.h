#pragma once
// A device that reads zeros without end, for tests of code that must never read or write one: a
// node of its own in the test's folder, so that a write that wrongly follows a link to it replaces
// that node and not the machine's /dev/zero (tests run as root in CI). Where nodes cannot be made,
// /dev/zero itself, which a user other than root cannot replace.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace mirvo::testing {

inline std::filesystem::path zeroDevice(const std::filesystem::path& folder) {
    const std::filesystem::path node = folder / "zero-device";
    if (std::filesystem::exists(std::filesystem::symlink_status(node))) return node;
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0) return node;
    if (::geteuid() == 0) throw std::runtime_error("mknod " + node.string() + " was refused");
    return "/dev/zero";
}

}  // namespace mirvo::testing
