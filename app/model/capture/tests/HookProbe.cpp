// Stands in for a user's hook: appends one line saying how it was started to the file that
// MIRVO_HOOK_PROBE_LOG names: argv[0], the argument count and where its standard output and
// error lead, separated by "|".
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

std::string target(int fd) {
    char link[4096];
    const ssize_t n =
        ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link);
    return n > 0 ? std::string(link, std::size_t(n)) : std::string("closed");
}

}  // namespace

int main(int argc, char** argv) {
    const char* log = std::getenv("MIRVO_HOOK_PROBE_LOG");
    if (!log) return 2;
    const std::string line = std::string(argv[0]) + "|" + std::to_string(argc) + "|" + target(1) +
                             "|" + target(2) + "\n";
    // One write of an appending file: lines of hooks that run at once do not interleave.
    const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return 2;
    const bool whole = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    ::close(fd);
    return whole ? 0 : 2;
}
