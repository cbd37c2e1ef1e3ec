#pragma once
// A disk that fills up under a file a writer holds open: every descriptor of this process open on
// the file is replaced by one on /dev/full, so that the writer's next write fails with ENOSPC
// ("No space left on device") through its own code, whichever thread writes. What was written
// before stays in the file.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace mirvo::testing {

// How many descriptors were replaced: 0 when the file is not open here.
inline int fillDiskUnder(const std::filesystem::path& file) {
    const std::filesystem::path target = std::filesystem::weakly_canonical(file);
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0) return 0;
    int replaced = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
         it.increment(error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(it->path(), unreadable) != target || unreadable) continue;
        const int fd = std::stoi(it->path().filename().string());
        if (fd != full && ::dup3(full, fd, O_CLOEXEC) == fd) ++replaced;
    }
    ::close(full);
    return replaced;
}

}  // namespace mirvo::testing
